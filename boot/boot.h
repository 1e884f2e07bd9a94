// Start of ORMEKDOS and qx3 on the stand-in PC: the COM settings and the platform's
// own settings are read from the environment, like a PC's setup, before the
// screen is taken; a bad value is refused with one line on stderr and exit
// code 2.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "boot/port_wiring.h"

namespace boot {

// Reads ORMEK_COM1, ORMEK_COM2 and the platform settings, wires both ports
// and takes the user's terminal.
void start_ormekdos();

// The same for qx3, which leaves the terminal alone: port, when given, wires
// COM1 (a tty path, "sim" or "sim:OPTIONS") and COM2 to nothing in place of
// ORMEK_COM1 and ORMEK_COM2. Fills wired with what each port got; the
// refusal of a bad setting, or nothing.
std::optional<std::string> start_qx3(const std::optional<std::string>& port, std::array<port_wiring, 2>& wired);

// For qx3 with several ports, before a process starts for each: the
// platform settings checked once and the trace file they name emptied
// once, so that the port's processes add their lines to it. The refusal of
// a bad setting, or nothing.
std::optional<std::string> empty_shared_trace();

}  // namespace boot
