// A serial line on a host tty (a real serial port, a USB adapter, a
// pseudo-terminal), through termios.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/serial_line.h"

namespace platform {

// Why a host device could not serve as a line.
enum class tty_refusal {
  NONE,
  NO_SUCH_DEVICE,
  PERMISSION_DENIED,
  IN_USE,          // another program holds it exclusively
  NOT_A_TERMINAL,
  OWN_TERMINAL,    // the terminal the program itself runs on
  UNUSABLE,        // a terminal that refuses the line settings
  TOO_MANY_OPEN,   // no descriptor left to the process
};

// True when fd is the terminal the program runs on: /dev/tty, the terminal
// that controls its session under any name, or the one on its standard
// streams (a serial console on /dev/ttyS0, say). Driving it as a line would
// feed the user's keys to the link, write on the screen and leave that
// terminal raw at 9600 bit/s.
bool is_own_terminal(int fd);

// The refusal that the errno of a failed open stands for.
tty_refusal refusal_of_open_error(int error);
// The reason as the programs tell it on stderr (UTF-8), with what fixes it.
const char* tty_refusal_text(tty_refusal why);

// A line's bytes after the last one sent are a reply, taken as each one
// comes, up to this many; the rest are a stream, read once per nap. More
// than the module's longest reply (an echo, a word and "OK"): the next
// command waits on a reply.
constexpr std::size_t STREAM_BYTES = 16;

// Opens the device raw, exclusive and non-blocking for COM port com; nullptr
// and the reason when it cannot be opened, is held exclusively by another
// program or is the program's own terminal (the port then counts as wired
// to nothing).
std::unique_ptr<serial_line> open_tty_line(const std::string& path, int com, tty_refusal& why);
inline std::unique_ptr<serial_line> open_tty_line(const std::string& path, int com) {
  tty_refusal why;
  return open_tty_line(path, com, why);
}

// Gives every device held now its exclusive mode back (TIOCNXCL). Safe in a
// signal handler; runs at exit and on every way out by signal.
void give_back_held_devices();

}  // namespace platform
