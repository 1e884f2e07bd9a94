// The simulated programming module: a byte-by-byte state machine that takes
// the PC's bytes with their arrival time and queues its own bytes with the
// time each has fully left on the line. It holds no clock and no file
// descriptor of its own; the in-process line and the qx3sim tool feed it.
//
// Protocol
// - Every byte received is echoed the moment it has fully arrived.
// - "Hr": "ORMEK SYS". 'V': version x 256, low byte then high, "OK".
//   'I': '3', '4' or '5' (2764, 27128, 27256), "OK".
// - The 20 configuration texts ("FH0", "Fl0", ..., "F 0", ..., "Ze1") are
//   taken silently.
// - "J0", "J1", "J2", and 'J' followed by the byte 0 or 2: "OK".
// - "M0": the EPROM block address back to 0, "OK".
// - "Xr" word N, and "Yr" word N other than 256: N bytes of the source /
//   destination from address 0, the sum, "OK"; the block address stays.
//   "Yr" word 256: the next 256 destination bytes from the block address
//   (which moves on by 256), the sum, "OK".
// - "Yb" word N, blank value: the first N destination bytes against the
//   value: 'G', or 'B' and five bytes.
// - "Yo" word N, fill: programs the next N bytes with fill, "OK".
// - "Yw" word N, N bytes: programs them at the block address, their sum, "OK".
// - "Yc" word N: copies the next N bytes from source to destination, "OK".
// - "Yv" word N: the first N bytes of both sockets: 'G', or 'B' and five bytes.
// - "Zi": "OK". "Z0": erase, "OK". "Zp1": read protection, "OK".
// - "Zr": 4392 bytes, rows 0..60, each from column 71 down to 0 (0x00 bytes
//   while protected), the sum, "OK". "Zw" and 4392 bytes, each row from
//   column 0 up: programs them, their sum, "OK".
// - "Zb": fuses against 0x0F. "Zc": programs the MACH from the source EPROM
//   in the converted layout, "OK". "Zv": fuses against the source EPROM's
//   converted layout. Both tests: 'G', or 'B' and five bytes.
//   A source without that layout (header, two zero bytes, "P" at 8834) is
//   not copied; "Zc" still answers "OK". The protection flag "2" at 8835
//   sets read protection after the copy.
// - EPROM addresses wrap at the end of the chip; "Yb" and "Yv" look at no
//   more than the chip holds.
// - Words are high byte first. A sum is the low 8 bits of the sum of the
//   data bytes. 'G' and 'B' are followed by no "OK".
// - A command whose next byte does not arrive within 1000 ms of the one
//   before is dropped; the late byte starts a new command. A byte that
//   starts no command is echoed and ignored.
//
// The five bytes after 'B', for the first position that differs:
//   EPROM ("Yb", "Yv"): address high, address low, byte found (destination),
//                       byte expected (blank value / source), count of
//                       differing bytes (255 when 255 or more).
//   MACH ("Zb", "Zv"):  row, column, fuse byte found, byte expected (0x0F /
//                       the source image's), count of differing bytes (255
//                       when 255 or more). A source EPROM without the
//                       converted layout (header, "P") gives row and column
//                       0xFF, found 0, expected 0, count 0.
//
// Timing at pace=line: each byte takes 10 bits at 9600 bit/s in each
// direction, so a 27256 read lasts about 34 s. A reply waits for the
// processing time of its command (the constants below), counted from the
// arrival of the command's last byte or from the end of the previous
// command's work, whichever is later; the other commands take none. At
// pace=fast a byte takes 1 us on the line and the processing none. The
// reply_delay_ms fault adds to every reply at both paces.
//
// Backing files: an EPROM file holds exactly the chip's bytes. A MACH file
// holds the 61 rows of 72 fuse bytes, row 0 first, each from column 0 up,
// then one byte: 1 when read protection is set, 0 otherwise. Only regular
// files are used: a file of another size, a FIFO or a device is refused
// before a byte is read, never replaced. Every write goes to an unnamed file
// in the same folder that replaces the old one once complete.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "simulator/sim_options.h"

namespace sim {

constexpr int MACH_ROWS = 61;
constexpr int MACH_COLUMNS = 72;
constexpr std::uint8_t MACH_BLANK = 0x0F;
using fuse_rows = std::array<std::array<std::uint8_t, MACH_COLUMNS>, MACH_ROWS>;

// Processing times at pace=line, in milliseconds.
constexpr std::uint32_t BLOCK_PROGRAM_MS = 30;  // "Yo", "Yw", "Yc" per 256 bytes
constexpr std::uint32_t EPROM_TEST_MS = 50;     // "Yb", "Yv"
constexpr std::uint32_t MACH_ERASE_MS = 800;    // "Z0"
constexpr std::uint32_t MACH_PROGRAM_MS = 200;  // "Zw", after the data
constexpr std::uint32_t MACH_COPY_MS = 3000;    // "Zc"
constexpr std::uint32_t MACH_TEST_MS = 50;      // "Zb", "Zv"
constexpr std::uint32_t MACH_PROTECT_MS = 100;  // "Zp1"
constexpr std::uint32_t COMMAND_GAP_MS = 1000;  // a command is dropped after this silence

// The module's bounds, so that no client can grow it without end. The
// output queue holds the longest reply (a 27256 read) with room to spare;
// a byte that comes while it is full is lost, as a UART overruns. The logs
// keep their last LOG_TAIL entries at least (at most twice as many).
constexpr std::size_t OUTPUT_LIMIT = 65536;
constexpr std::size_t LOG_TAIL = 4096;

struct timed_byte {
  std::uint8_t byte;
  platform::micros time;  // the moment the byte has fully arrived at the PC
};

struct module_state;

class module {
 public:
  // Loads the chips from their files (a missing file is created blank) into
  // a new module in out; the message when a file cannot be used, or nothing.
  static std::optional<std::string> create(const options& opts, std::unique_ptr<module>& out);
  ~module();

  // The time one byte takes on the line: 10 bits at 9600 bit/s, 1 us at
  // pace=fast. The module's line is fixed at 9600 bit/s 8N1
  // (line_framing.h tells what a PC at another setting receives).
  platform::micros byte_time() const;

  // A byte from the PC, fully arrived at time (times never go backwards).
  void receive(std::uint8_t byte, platform::micros time);

  // The module's bytes not yet taken, in order, times ascending.
  const std::deque<timed_byte>& output() const;
  // The first byte of output; it must not be empty.
  timed_byte take_output();

  // Commands received, in short, oldest first, configuration texts left out:
  //   "Hr" "V" "I" "J0" "J1" "J2" "J#0" "J#2" (byte forms) "M0"
  //   "Xr 32768" "Yr 256" (the word, decimal)
  //   "Yb 32768 FF" "Yo 256 FF" (word, then the value in hex)
  //   "Yw 256 sum=3A" "Yc 256" "Yv 32768"
  //   "Zi" "Z0" "Zr" "Zw sum=3A" "Zb" "Zc" "Zv" "Zp1"
  //   "dropped Yw" (a command cut by silence) "?41" (an unknown byte, hex)
  // A command enters the log once all its bytes have arrived; only the
  // log's tail is kept (LOG_TAIL).
  const std::vector<std::string>& command_log() const;
  // The same with the configuration texts as "cfg FH0", "cfg F 0", ...
  const std::vector<std::string>& full_log() const;
  // How many entries the full log has dropped from its start since it was
  // last cleared: entry i of full_log() is the (dropped + i)-th.
  std::uint64_t full_log_dropped() const;
  void clear_log();

  // The virtual chips. The EPROM vectors have the type's size. After
  // changing a chip directly, store_chips() writes the backing files.
  const options& settings() const;
  int eprom_size() const;
  std::vector<std::uint8_t>& source();
  std::vector<std::uint8_t>& destination();
  fuse_rows& mach_fuses();
  bool mach_protected() const;
  void set_mach_protected(bool on);
  bool store_chips();
  // The last failure to write a backing file, empty when none.
  const std::string& store_error() const;

  // Faults, changeable at any time.
  faults& fault_settings();

 private:
  explicit module(const options& opts);
  std::unique_ptr<module_state> s_;
};

}  // namespace sim
