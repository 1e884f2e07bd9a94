// What the ways out by signal ask of the terminal front end. Each is safe in
// a signal handler and does nothing while the terminal is not taken.
#pragma once

namespace platform {

// Gives the terminal back for good: modes, main screen, size.
void give_terminal_back_now();
// Gives it back for a stop (cooked, main screen); the program still holds it.
void leave_terminal_for_stop();
// Takes it back after a stop (raw, alternate screen) and has the whole
// screen drawn again.
void take_terminal_back_after_stop();

}  // namespace platform
