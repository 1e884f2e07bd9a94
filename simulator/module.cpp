/*
 * Simulates the module at the far end of the serial line. Each byte passed to receive is echoed,
 * gathered into a command and classified; a complete command is run at once, and its reply is
 * queued with the time at which each byte is due. Callers look at the queue through output and
 * remove bytes with take_output. Everything lives in one module_state, which the command handlers
 * also change: the chips, the unfinished command, the logs, the injected faults and the times that
 * keep replies in order. create must load the chip files before a module is handed out.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/serial_line.h"
#include "simulator/chip_files.h"
#include "simulator/line_framing.h"
#include "simulator/module_state.h"

namespace sim {

namespace {

// These are echoed and noted in the full log but get no reply. No text here or in PLAIN_COMMANDS
// may begin another one, because classify completes on the first full match and the longer text
// could never be reached.
constexpr std::array<std::string_view, 20> CONFIG_TEXTS = {
    "FH0", "Fl0", "Ahr0", "Ahw0", "Ae1", "Fhk0", "Fe1", "F 0", "Fk1", "Mhrl",
    "Mhwl", "Me1", "Xhr0", "Xhw0", "Yhr0", "Yhw0", "Ye1", "Zhr0", "Zhw0", "Ze1"};

constexpr std::array<std::string_view, 14> PLAIN_COMMANDS = {
    "Hr", "V", "I", "J0", "J1", "J2", "M0", "Zi", "Z0", "Zr", "Zb", "Zc", "Zv", "Zp1"};

constexpr std::size_t MACH_TRANSFER = MACH_ROWS * MACH_COLUMNS;

enum class match { PARTIAL, COMPLETE, NONE };

// The view borrows the vector's bytes, so it must not be used after the command changes.
std::string_view as_text(const std::vector<std::uint8_t>& command) {
  return {reinterpret_cast<const char*>(command.data()), command.size()};
}

// High byte first: 0x01 0x00 gives 256. The command must already hold four bytes.
std::uint32_t word_at(const std::vector<std::uint8_t>& command) {
  return (command[2] << 8) | command[3];
}

// The full length of a command with arguments, from its first two bytes; 0
// when they start none.
std::size_t argument_command_length(const std::vector<std::uint8_t>& command) {
  std::string_view head = as_text(command).substr(0, 2);
  if (head == "Xr" || head == "Yr" || head == "Yc" || head == "Yv") return 4;
  if (head == "Yb" || head == "Yo") return 5;
  // The data length is known only once the fourth byte is in; until then 4 keeps the command
  // partial. A count of 256 then makes the full length 260.
  if (head == "Yw") return command.size() >= 4 ? 4 + word_at(command) : 4;
  if (head == "Zw") return 2 + MACH_TRANSFER;
  return 0;
}

// Decides after each byte whether to wait, run or drop. A lone X, Y or Z is partial only because
// some fixed text starts with that letter; a new argument command with another first letter would
// be dropped at its first byte.
match classify(const std::vector<std::uint8_t>& command) {
  std::string_view text = as_text(command);
  bool prefix = false;
  auto check = [&](std::string_view known) {
    if (known == text) return true;
    if (known.size() > text.size() && known.substr(0, text.size()) == text) prefix = true;
    return false;
  };
  // No fixed text is longer than four bytes, so the data of a long transfer skips these
  // comparisons.
  if (command.size() <= 4) {
    for (auto known : CONFIG_TEXTS)
      if (check(known)) return match::COMPLETE;
    for (auto known : PLAIN_COMMANDS)
      if (check(known)) return match::COMPLETE;
  }
  // J also takes the raw codes 0 and 2, besides the digits in PLAIN_COMMANDS.
  if (command.size() == 2 && command[0] == 'J' && (command[1] == 0 || command[1] == 2))
    return match::COMPLETE;
  if (command.size() >= 2) {
    std::size_t length = argument_command_length(command);
    if (length != 0) return command.size() < length ? match::PARTIAL : match::COMPLETE;
  }
  return prefix ? match::PARTIAL : match::NONE;
}

bool is_config_text(const std::vector<std::uint8_t>& command) {
  return std::find(CONFIG_TEXTS.begin(), CONFIG_TEXTS.end(), as_text(command)) !=
         CONFIG_TEXTS.end();
}

// The first bytes of a cut command, printable.
std::string short_form(const std::vector<std::uint8_t>& command) {
  std::string text;
  for (std::size_t i = 0; i < command.size() && i < 2; ++i) {
    std::uint8_t b = command[i];
    // A raw code shows as hex, so J followed by byte 2 reads J#02.
    if (b >= 0x20 && b < 0x7F) text += static_cast<char>(b);
    else text += "#" + hex_byte(b);
  }
  return text;
}

reply basic_command(module_state& s, const std::vector<std::uint8_t>& command) {
  reply r;
  std::string_view text = as_text(command);
  r.log = std::string(text);
  if (text == "Hr") {
    const char* ident = "ORMEK SYS";
    r.bytes.assign(ident, ident + std::strlen(ident));
  } else if (text == "V") {
    // Low byte first: 0x0123 goes out as 23 01, followed by the acknowledgement.
    auto code = static_cast<std::uint16_t>(s.opts.version_code);
    r.bytes = {static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)};
    s.add_ok(r);
  } else if (text == "I") {
    std::uint8_t type = s.opts.type == 2764 ? '3' : s.opts.type == 27128 ? '4' : '5';
    r.bytes = {s.opts.fault.type_reply.value_or(type)};
    s.add_ok(r);
  } else if (command[0] == 'J') {
    // Raw codes lie below '0' and would put a control character in the log, so they are written as
    // J#0 or J#2.
    if (command[1] < '0') r.log = "J#" + std::to_string(command[1]);
    s.add_ok(r);
  } else if (text == "M0") {
    s.address = 0;
    s.add_ok(r);
  }
  return r;
}

// Needs a non-empty command. Configuration texts starting with X, Y or Z never get here, since
// receive filters them out first.
reply run_command(module_state& s, const std::vector<std::uint8_t>& command) {
  if (command[0] == 'X' || command[0] == 'Y') return eprom_command(s, command);
  if (command[0] == 'Z') return mach_command(s, command);
  return basic_command(s, command);
}

}  // namespace

std::string hex_byte(std::uint8_t byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

// Replaces whatever the reply held so far. The count travels in one byte, so 300 mismatches are
// reported as 255.
void add_mismatch(reply& r, std::uint8_t where_high, std::uint8_t where_low, std::uint8_t found,
                  std::uint8_t expected, unsigned count) {
  r.bytes = {'B', where_high, where_low, found, expected,
             static_cast<std::uint8_t>(std::min(count, 255u))};
}

namespace {

// Keeps the last LOG_TAIL entries at least: once the log holds twice that,
// its older half goes in one step. Returns how many went.
std::size_t append_to_tail(std::vector<std::string>& log, std::string entry) {
  log.push_back(std::move(entry));
  if (log.size() < 2 * LOG_TAIL) return 0;
  log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(LOG_TAIL));
  return LOG_TAIL;
}

}  // namespace

void module_state::log_command(const std::string& entry) {
  append_to_tail(log, entry);
  log_configuration(entry);
}

// Entry i of full_log is number full_log_dropped + i since the last clear_log, which is why only
// this log counts what it loses.
void module_state::log_configuration(const std::string& entry) { full_log_dropped += append_to_tail(full_log, entry); }

void module_state::add_ok(reply& r) const {
  r.bytes.push_back(opts.fault.bad_ack_first ? 'X' : 'O');
  r.bytes.push_back(opts.fault.bad_ack_second ? 'X' : 'K');
}

// Only the low byte is sent: a sum of 0x1FF goes out as FF, or as 00 with the bad_sum fault.
void module_state::add_sum(reply& r, unsigned sum) const {
  r.bytes.push_back(static_cast<std::uint8_t>(sum + (opts.fault.bad_sum ? 1 : 0)));
}

// An empty path counts as success. A later success does not clear an earlier store_error.
void module_state::store_dest() {
  if (auto error = store_eprom(opts.dest, dest)) store_error = *error;
}

void module_state::store_mach() {
  // The qualifier is needed: inside the class, the plain name finds this member instead of the
  // file function.
  if (auto error = sim::store_mach(opts.mach, fuses, protect)) store_error = *error;
}

module::module(const options& opts) : s_(std::make_unique<module_state>()) {
  s_->opts = opts;
  // The vectors get their size and blank content before any loading, because load_eprom takes the
  // chip's current size as the only one a file may have.
  std::size_t size = opts.type == 2764 ? 8192 : opts.type == 27128 ? 16384 : 32768;
  s_->source.assign(size, 0xFF);
  s_->dest.assign(size, 0xFF);
  for (auto& row : s_->fuses) row.fill(MACH_BLANK);
}

module::~module() = default;

// Stops at the first file refused and leaves out untouched. Files missing before that point may
// already have been created blank.
std::optional<std::string> module::create(const options& opts, std::unique_ptr<module>& out) {
  std::unique_ptr<module> m(new module(opts));
  module_state& s = *m->s_;
  std::optional<std::string> refused = load_eprom(opts.source, "source", s.source);
  if (!refused) refused = load_eprom(opts.dest, "dest", s.dest);
  if (!refused) refused = load_mach(opts.mach, s.fuses, s.protect);
  if (!refused) out = std::move(m);
  return refused;
}

platform::micros module::byte_time() const {
  // Even at pace=fast a byte takes a microsecond: a 27256 read all due at
  // one instant would overrun any receiver's ring.
  if (s_->opts.pace == pace_mode::FAST) return 1;
  return platform::byte_time_us(MODULE_FORMAT.baud);
}

namespace {

// A byte starts when both its earliest time and the line allow. With earliest 5000, the line free
// at 5600 and 1000 per byte, two bytes are due at 6600 and 7600. Echoes count towards silent_after
// too.
void send_at(module_state& s, platform::micros earliest, std::uint8_t byte,
             platform::micros byte_time) {
  const auto& silent = s.opts.fault.silent_after;
  if (silent && s.sent >= *silent) return;
  ++s.sent;
  platform::micros done = std::max(earliest, s.line_free) + byte_time;
  s.line_free = done;
  s.out.push_back({byte, done});
}

}  // namespace

void module::receive(std::uint8_t byte, platform::micros time) {
  module_state& s = *s_;
  // A byte that comes while the output queue is full is lost, as a UART
  // overruns: neither echoed nor taken.
  if (s.out.size() >= OUTPUT_LIMIT) return;
  const platform::micros byte_us = byte_time();
  // Queued before the command is looked at, so the echo precedes any reply. The bad_echo fault
  // turns 'V' into 'v' on the line only; the command keeps the true byte.
  send_at(s, time, static_cast<std::uint8_t>(s.opts.fault.bad_echo ? byte ^ 0x20 : byte), byte_us);

  // Must run before last_arrival is updated, or the gap would always be zero.
  if (!s.command.empty() && time - s.last_arrival > COMMAND_GAP_MS * 1000ull) {
    s.log_command("dropped " + short_form(s.command));
    s.command.clear();
  }
  s.last_arrival = time;
  s.command.push_back(byte);
  match m = classify(s.command);
  // The byte that breaks a command may start the next one: after J, a V drops the J and then runs
  // as a command itself.
  if (m == match::NONE && s.command.size() > 1) {
    s.command.pop_back();
    s.log_command("dropped " + short_form(s.command));
    s.command = {byte};
    m = classify(s.command);
  }
  if (m == match::NONE) {
    s.log_command("?" + hex_byte(byte));
    s.command.clear();
    return;
  }
  if (m == match::PARTIAL) return;

  std::vector<std::uint8_t> command;
  // Leaves s.command empty, so the next byte starts a new command.
  command.swap(s.command);
  if (is_config_text(command)) {
    s.log_configuration("cfg " + std::string(as_text(command)));
    return;
  }
  reply r = run_command(s, command);
  s.log_command(r.log);
  if (r.bytes.empty()) return;
  const bool fast = s.opts.pace == pace_mode::FAST;
  // Work begins once the previous reply's work is over. With time 10000, busy_until 12000 and 5 ms
  // of work, the reply starts at 17000; the fast pace gives 12000. A fault delay is added at
  // either pace.
  platform::micros at = std::max(time, s.busy_until) + (fast ? 0 : r.work_ms * 1000ull) +
                        s.opts.fault.reply_delay_ms * 1000ull;
  s.busy_until = at;
  // All bytes get the same earliest time; send_at spaces them through line_free.
  for (std::uint8_t b : r.bytes) send_at(s, at, b, byte_us);
}

const std::deque<timed_byte>& module::output() const { return s_->out; }

// The queue must not be empty. Due times never decrease along it, so the front byte is the next
// one due.
timed_byte module::take_output() {
  timed_byte b = s_->out.front();
  s_->out.pop_front();
  return b;
}

const std::vector<std::string>& module::command_log() const { return s_->log; }
const std::vector<std::string>& module::full_log() const { return s_->full_log; }
std::uint64_t module::full_log_dropped() const { return s_->full_log_dropped; }

void module::clear_log() {
  s_->log.clear();
  s_->full_log.clear();
  s_->full_log_dropped = 0;
}

const options& module::settings() const { return s_->opts; }
int module::eprom_size() const { return static_cast<int>(s_->source.size()); }
// Callers change the chip in place; its file follows only when the chips are stored.
std::vector<std::uint8_t>& module::source() { return s_->source; }
std::vector<std::uint8_t>& module::destination() { return s_->dest; }
fuse_rows& module::mach_fuses() { return s_->fuses; }
bool module::mach_protected() const { return s_->protect; }
void module::set_mach_protected(bool on) { s_->protect = on; }

// Stops at the first failure, so the chips after it are not written.
bool module::store_chips() {
  std::optional<std::string> error = store_eprom(s_->opts.source, s_->source);
  if (!error) error = store_eprom(s_->opts.dest, s_->dest);
  if (!error) error = sim::store_mach(s_->opts.mach, s_->fuses, s_->protect);
  if (error) s_->store_error = *error;
  return !error;
}

const std::string& module::store_error() const { return s_->store_error; }

// The faults are read as each byte is handled, so a change applies from the next byte received.
faults& module::fault_settings() { return s_->opts.fault; }

}  // namespace sim
