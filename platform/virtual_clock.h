// Moving the clock: only the machine's waits do it.
#pragma once

#include "platform/clock.h"

namespace platform {

// Moves the virtual clock forward to t (never backwards).
void set_virtual_time(micros t);

// The real clock runs ahead of the host's to t (never backwards): now_us()
// gives t until the host's clock passes it.
void run_ahead_to(micros t);

// The host's own clock on the real clock's scale, without the time the
// machine has run ahead of it. It is read once per wake-up: the machine
// forgets the reading each time the program has waited on the host, and it
// serves at most READING_USES uses, so that a loop that never waits still
// sees the time go by: a few microseconds of work, enough for the bytes of
// a stream's nap to be handled on the reading taken when it ended.
micros host_now_us();
constexpr int READING_USES = 128;
void forget_clock_reading();

}  // namespace platform
