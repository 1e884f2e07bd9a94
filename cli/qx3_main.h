// The whole qx3 program: arguments, files, the module, the result.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "boot/port_wiring.h"

// What wires the ports before the module is looked for: boot::start_qx3 in
// the program; tests wire the simulated module on the virtual clock.
using qx3_starter = std::optional<std::string> (*)(const std::optional<std::string>& port,
                                                   std::array<boot::port_wiring, 2>& wired);

// argv[0] is the program's name. Returns the exit code.
int qx3_main(int argc, const char* const* argv, qx3_starter start);
