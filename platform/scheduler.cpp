// The event queue: a map keyed by (time, sequence) so that events due at
// the same time run in the order they were scheduled.
#include "platform/scheduler.h"

#include <algorithm>
#include <utility>

#include "platform/machine_state.h"

namespace platform {
namespace {

scheduler_state& state() { return the_machine().scheduler; }

// Ids stay unique across machines, so that a line of a machine that was
// replaced cannot cancel an event of the new one.
event_id next_id = 1;

}  // namespace

event_id schedule_at(micros t, std::function<void()> fn) { return schedule_deferrable(t, t, std::move(fn)); }

event_id schedule_deferrable(micros t, micros wake, std::function<void()> fn) {
  scheduler_state& s = state();
  event_id id = next_id++;
  wake = std::max(wake, t);
  s.events.emplace(event_key{t, id}, std::move(fn));
  s.wakes.emplace(wake, id);
  s.times.emplace(id, event_times{t, wake});
  return id;
}

namespace {

void forget(scheduler_state& s, event_id id) {
  auto found = s.times.find(id);
  if (found == s.times.end()) return;
  s.wakes.erase(event_key{found->second.wake, id});
  s.times.erase(found);
}

}  // namespace

void cancel_event(event_id id) {
  scheduler_state& s = state();
  auto found = s.times.find(id);
  if (found == s.times.end()) return;
  s.events.erase(event_key{found->second.due, id});
  forget(s, id);
}

std::optional<micros> next_event_time() {
  const scheduler_state& s = state();
  if (s.events.empty()) return std::nullopt;
  return s.events.begin()->first.first;
}

std::optional<micros> next_wake_time() {
  const scheduler_state& s = state();
  if (s.wakes.empty()) return std::nullopt;
  return s.wakes.begin()->first;
}

int run_events_until(micros now) {
  scheduler_state& s = state();
  // Events scheduled by the ones run here wait for the next call, so an
  // event that reschedules itself cannot hold this loop forever.
  event_id limit = next_id;
  int ran = 0;
  for (;;) {
    auto first = s.events.begin();
    if (first == s.events.end() || first->first.first > now) break;
    if (first->first.second >= limit) {
      auto later = first;
      while (later != s.events.end() && later->first.first <= now && later->first.second >= limit) ++later;
      if (later == s.events.end() || later->first.first > now) break;
      first = later;
    }
    std::function<void()> fn = std::move(first->second);
    forget(s, first->first.second);
    s.events.erase(first);
    fn();
    ++ran;
  }
  return ran;
}

void run_due_events() { run_events_until(now_us()); }

bool is_scheduled(event_id id) { return state().times.count(id) != 0; }

void wake_alarm::arm(micros t, micros wake) {
  if (is_scheduled(id_)) {
    if (at_ == t && wake_ == wake) return;
    cancel_event(id_);
  }
  at_ = t;
  wake_ = wake;
  id_ = schedule_deferrable(t, wake, [] {});
}

}  // namespace platform
