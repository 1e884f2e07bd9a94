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
// The same, for an event that a sleeping wait on the real clock need not
// wake for before the time wake: it runs at the first service after t.
event_id schedule_deferrable(micros t, micros wake, std::function<void()> fn);
void cancel_event(event_id id);
// Moves a pending event to the time t, to wake a sleeping wait at wake, in
// place; false when the event is no longer pending.
bool reschedule(event_id id, micros t, micros wake);

// The time of the earliest pending event, if any.
std::optional<micros> next_event_time();
// The earliest time a sleeping wait must wake for a pending event.
std::optional<micros> next_wake_time();

// Runs every event whose time has come, in (time, sequence) order.
void run_due_events();
// The same up to the given time; returns how many events ran. Events that
// the running ones schedule wait for the next call.
int run_events_until(micros now);

// One pending wake-up at a time, for a line whose next byte is due later:
// an event that does nothing, so that no wait sleeps past that time. A line
// with a stream of bytes behind the next one lets a waiting program sleep
// on until the last of them due within RECEIVE_BATCH_US of the first: a
// stream then wakes it once for several bytes, each still entering the
// UART with its own interrupt, while a lone byte (an echo) wakes it on time.
// At most RECEIVE_BATCH_BYTES are looked at, so that a fast stream costs no
// more.
constexpr micros RECEIVE_BATCH_US = 8000;
constexpr int RECEIVE_BATCH_BYTES = 16;

// The wake-up time for the pending bytes [first, last), times ascending.
template <typename iterator>
micros batched_wake(iterator first, iterator last) {
  const micros limit = first->time + RECEIVE_BATCH_US;
  micros wake = first->time;
  for (int n = 0; first != last && n < RECEIVE_BATCH_BYTES && first->time <= limit; ++first, ++n) wake = first->time;
  return wake;
}

class wake_alarm {
 public:
  wake_alarm() = default;
  ~wake_alarm() { cancel_event(id_); }
  wake_alarm(const wake_alarm&) = delete;
  wake_alarm& operator=(const wake_alarm&) = delete;
  // The next byte is due at t; a sleeping wait may wake as late as wake.
  void arm(micros t, micros wake);

 private:
  event_id id_ = 0;
};

}  // namespace platform
