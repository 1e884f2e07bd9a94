// The settings of the simulated module: chip type, version, the files that
// back the virtual chips, pacing and the faults that tests inject. The same
// key=value text serves "sim:OPTIONS" and the qx3sim tool's arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

enum class pace_mode {
  LINE,  // 10 bits a byte at the UART's rate, and the processing times below
  // No processing time, 1 us a byte, and in-process each byte no sooner than
  // the PC has taken the one before (qx3sim's line still carries 9600 bit/s).
  FAST,
};

// Faults for tests. Every one can also be changed at run time through
// module::fault_settings().
struct faults {
  // silent_after=N: the module sends N bytes (echoes included), then
  // nothing more; it still takes and logs what arrives.
  std::optional<std::uint64_t> silent_after;
  // bad_echo=1: every echo comes back with bit 5 flipped ('H' as 'h').
  bool bad_echo = false;
  // bad_ack=first|second|both: every acknowledgement is sent as "XK", "OX"
  // or "XX" in place of "OK".
  bool bad_ack_first = false;
  bool bad_ack_second = false;
  // bad_sum=1: every transfer sum the module sends is one more than right.
  bool bad_sum = false;
  // type_reply=C (a character, or 0xHH): the byte sent in reply to 'I',
  // followed by "OK" as usual.
  std::optional<std::uint8_t> type_reply;
  // dest_never_blank=1: "Yb" always answers 'B' (address 0, the byte found
  // there, 0xFF expected).
  bool dest_never_blank = false;
  // mach_erases=K: only every K-th erase blanks the MACH; the erases before
  // it erase every row but the last, which is left at 0x00 (so "Zb" answers
  // 'B' at row 60, column 0). K=0: no erase ever completes. Default 1.
  int mach_erases = 1;
  // delay=D: every reply (not the echoes) comes D ms later than normal.
  std::uint32_t reply_delay_ms = 0;
};

struct options {
  int type = 27256;              // type=2764|27128|27256
  std::int32_t version_code = 768;  // version=3.00 gives 3.00 x 256
  std::string source;            // source=FILE: backs the source EPROM
  std::string dest;              // dest=FILE: backs the destination EPROM
  std::string mach;              // mach=FILE: backs the MACH
  pace_mode pace = pace_mode::LINE;  // pace=line|fast
  faults fault;
};

// Applies one "key=value" to opts; the message naming the option when the
// key is unknown or the value bad, or nothing. The message is French (UTF-8),
// for example "type : 2764, 27128 ou 27256 attendu": the platform shows it
// inside its refusal line, qx3sim in its own.
std::optional<std::string> apply_option(options& opts, std::string_view key_value);

// Parses "key=value,key=value,..." (empty text: the defaults) into out; the
// message of the first bad option, or nothing.
std::optional<std::string> parse_options(std::string_view text, options& out);

// The text of --help: every option with its values and default.
extern const char* const OPTIONS_HELP;

}  // namespace sim
