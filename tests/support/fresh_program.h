// Shared test set-up: a fresh program on a fresh machine, and link_port
// opened as the discovery leaves it.
#pragma once

#include "link/link.h"
#include "platform/machine.h"
#include "program/program.h"
#include "serial/serial.h"

namespace test_support {

// The program replaced whole first, so that its link_port closes while its
// UART still exists and pending arrivals are dropped before the lines go;
// then the machine replaced by one at power-on (see reset_machine).
inline void fresh_program() {
  reset_program();
  platform::reset_machine();
}

// link_port opened on COM1 as the discovery leaves it: 9600 bit/s, no
// parity, 8 data bits, 1 stop bit.
inline void open_link_port() { hold_link_port(new serial(1, 9600, 0, 8, 1)); }

}  // namespace test_support
