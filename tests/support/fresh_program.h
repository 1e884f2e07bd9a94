// Shared test set-up: a fresh program, and link_port opened as the
// discovery leaves it.
#pragma once

#include "buffer/prog_buffer.h"
#include "link/link.h"
#include "link/module.h"
#include "platform/machine.h"
#include "platform/serial_line.h"
#include "serial/serial.h"
#include "tests/support/screen_reset.h"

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

// A program as it starts: the link and the PC as above, the screen side
// (console, keyboard, screen kit) and the programming buffer cleared.
inline void fresh_program() {
  reset_link_and_pc();
  reset_screen_and_keys();
  reset_prog_buffer();
}

// link_port opened on COM1 as the discovery leaves it: 9600 bit/s, no
// parity, 8 data bits, 1 stop bit.
inline void open_link_port() { link_port = new serial(1, 9600, 0, 8, 1); }

}  // namespace test_support
