// Shared test set-up: the link and the emulated PC of a fresh program.
#pragma once

#include "link/link.h"
#include "link/module.h"
#include "platform/machine.h"
#include "platform/serial_line.h"
#include "serial/serial.h"

namespace test_support {

// link_port is closed while its UART still exists, and pending arrivals
// are dropped before the lines go; then the machine (no host sources, no
// events, virtual clock at 0) and the PC hardware (both ports wired to
// nothing) are back at power-on.
inline void reset_link_and_pc() {
  reset_module_state();
  platform::reset_machine();
  platform::reset_pc();
}

// link_port opened on COM1 as the discovery leaves it: 9600 bit/s, no
// parity, 8 data bits, 1 stop bit.
inline void open_link_port() { link_port = new serial(1, 9600, 0, 8, 1); }

}  // namespace test_support
