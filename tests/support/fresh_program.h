// Shared test set-up: a fresh program, and link_port opened as the
// discovery leaves it.
#pragma once

#include "buffer/prog_buffer.h"
#include "link/link.h"
#include "link/module.h"
#include "platform/machine.h"
#include "serial/serial.h"
#include "screen/screen_kit.h"

namespace test_support {

// link_port is closed while its UART still exists, and pending arrivals
// are dropped before the lines go; then the whole machine is replaced by
// one at power-on (see reset_machine).
inline void reset_link_and_pc() {
  reset_module_state();
  platform::reset_machine();
}

// A program as it starts: the link and the machine as above, the screen
// kit's state and the programming buffer cleared.
inline void fresh_program() {
  reset_link_and_pc();
  reset_screen_kit();
  reset_prog_buffer();
}

// link_port opened on COM1 as the discovery leaves it: 9600 bit/s, no
// parity, 8 data bits, 1 stop bit.
inline void open_link_port() { link_port = new serial(1, 9600, 0, 8, 1); }

}  // namespace test_support
