// Start of a program on the stand-in PC: the platform settings are read
// from the environment, like a PC's setup, before the screen is taken.
#pragma once

namespace platform {

enum class program_kind { ORMEKDOS, INSTALL };

// Reads ORMEK_COM1, ORMEK_COM2, ORMEK_DRIVE_<letter>, ORMEK_WINDOWS and
// ORMEK_TRACE; a setting with a bad value is refused with one line on
// stderr and exit code 2. Then wires the serial ports (ORMEKDOS), opens the
// trace and takes the user's terminal.
void boot(program_kind kind);

}  // namespace platform
