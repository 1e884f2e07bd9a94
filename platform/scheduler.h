// One queue of timed host-side events, ordered by (time, sequence), on the
// real or the virtual clock. The simulated module and the serial lines put
// their byte arrivals here; waits never sleep past the next event.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/clock.h"

namespace platform {

using event_id = std::uint64_t;

// Runs fn once the clock reaches t (at the latest at the next service).
event_id schedule_at(micros t, std::function<void()> fn);
void cancel_event(event_id id);

// The time of the earliest pending event, if any.
std::optional<micros> next_event_time();

// Runs every event whose time has come, in (time, sequence) order.
void run_due_events();
// The same up to the given time; returns how many events ran. Events that
// the running ones schedule wait for the next call.
int run_events_until(micros now);

// Tests: drop every pending event.
void reset_scheduler();

}  // namespace platform
