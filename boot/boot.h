// Start of ORMEKDOS on the stand-in PC: the COM settings and the platform's
// own settings are read from the environment, like a PC's setup, before the
// screen is taken; a bad value is refused with one line on stderr and exit
// code 2.
#pragma once

namespace boot {

// Reads ORMEK_COM1, ORMEK_COM2 and the platform settings, wires both ports
// and takes the user's terminal.
void start_ormekdos();

}  // namespace boot
