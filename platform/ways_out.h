// The ways out of a program by signal, set up in one place at start. A
// signal whose default action ends the process first gives back what the
// program took from the machine (the terminal, the serial devices held
// exclusively), then ends the process with that same signal. SIGPIPE and
// SIGXFSZ are ignored, so that a failed write is an error code the caller
// reports. SIGTSTP gives the terminal back before the stop; SIGCONT takes
// it back and redraws the whole screen.
#pragma once

namespace platform {

// Installs the handlers; once per process, later calls do nothing. A signal
// ignored when the program started (nohup, a background job) stays ignored.
void set_up_ways_out();

// Ends the program as a hang-up does: the terminal given back, the devices
// released, then death by SIGHUP. For a keyboard that is gone.
[[noreturn]] void end_as_hang_up();

// From here on the program is leaving with code: whatever the exit still
// writes (a report on stderr to a terminal that stopped reading) is cut
// short after a bounded time, and the program ends with that code.
void bound_exit_time(int code);

}  // namespace platform
