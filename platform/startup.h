// The start of a program on the stand-in PC, as a PC's setup runs before
// it: the platform's settings from the environment, then the terminal. A
// refusal is one line on stderr and exit code 2, before the screen is taken.
#pragma once

#include <optional>
#include <string>

namespace platform {

[[noreturn]] void refuse_start(const std::string& message);

// The real clock, and the platform settings read and put in force.
void start_platform();
// The same, giving the refusal back instead of ending the program.
std::optional<std::string> start_platform_or_refusal();
// The platform settings alone, read from the environment and put in force;
// the refusal of a bad one, or nothing.
std::optional<std::string> apply_settings_from_environment();

// Takes the user's terminal; without one no key could ever be read, so the
// program is refused instead of running blind.
void take_terminal_or_refuse();

}  // namespace platform
