// A serial line on a host tty (a real serial port, a USB adapter, a
// pseudo-terminal), through termios.
#pragma once

#include <memory>
#include <string>

#include "platform/serial_line.h"

namespace platform {

// Opens the device raw, exclusive and non-blocking for COM port com; nullptr
// when it cannot be opened or is the program's own terminal (the port then
// counts as wired to nothing).
std::unique_ptr<serial_line> open_tty_line(const std::string& path, int com);

}  // namespace platform
