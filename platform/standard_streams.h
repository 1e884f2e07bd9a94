// What the standard streams of a program are connected to, for programs
// that run without taking the terminal.
#pragma once

namespace platform {

bool standard_error_is_terminal();

}  // namespace platform
