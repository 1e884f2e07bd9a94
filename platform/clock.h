// The PC's time: a millisecond clock and pauses, on the real clock or, in
// tests, on a virtual clock that moves only when the program waits and then
// jumps straight to the next scheduled event.
#pragma once

#include <cstdint>

namespace platform {

using micros = std::uint64_t;

// Milliseconds since the program started; monotonic, so no wrap at midnight.
std::uint32_t millis();

// Microseconds since the program started, on the same clock.
micros now_us();

// Waits ms milliseconds, servicing the machine (serial lines, interrupts,
// terminal) meanwhile.
void pause_ms(std::uint32_t ms);

// Waits for the next interrupt, key, host or scheduled event, at most until
// millis() reaches deadline_ms: what a DOS program's polling loop does
// between two tests when it halts, without burning CPU. A loop that polls
// under a time limit passes the time its limit ends.
void idle_until(std::uint32_t deadline_ms);

// Tests: switch to the virtual clock, reset to time 0.
void use_virtual_clock();
// Programs: the real monotonic clock (the default).
void use_real_clock();
bool clock_is_virtual();

}  // namespace platform
