// What the standard streams of a program are connected to, for programs
// that run without taking the terminal.
#pragma once

namespace platform {

bool standard_error_is_terminal();
// The width of the terminal on standard error, in columns; 0 when it is no
// terminal or does not say.
int standard_error_columns();

}  // namespace platform
