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

// True while the event waits to run.
bool is_scheduled(event_id id);

// Tests: drop every pending event.
void reset_scheduler();

// One pending wake-up at a time, for a source whose next byte is due
// later: an event that does nothing, so that no wait sleeps past that time.
class wake_alarm {
 public:
  wake_alarm() = default;
  ~wake_alarm() { cancel_event(id_); }
  wake_alarm(const wake_alarm&) = delete;
  wake_alarm& operator=(const wake_alarm&) = delete;
  // Keeps the earlier of the pending wake-up and t.
  void arm(micros t);

 private:
  event_id id_ = 0;
  micros at_ = 0;
};

}  // namespace platform
