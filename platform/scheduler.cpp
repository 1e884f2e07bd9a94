// The event queue: a map keyed by (time, sequence) so that events due at
// the same time run in the order they were scheduled.
#include "platform/scheduler.h"

#include <map>
#include <unordered_map>
#include <utility>

namespace platform {
namespace {

using event_key = std::pair<micros, event_id>;

struct scheduler_state {
  std::map<event_key, std::function<void()>> events;
  std::unordered_map<event_id, micros> times;
  event_id next_id = 1;
};

scheduler_state& state() {
  // Never destroyed: the terminal's exit handler may still need it.
  static scheduler_state& s = *new scheduler_state;
  return s;
}

}  // namespace

event_id schedule_at(micros t, std::function<void()> fn) {
  scheduler_state& s = state();
  event_id id = s.next_id++;
  s.events.emplace(event_key{t, id}, std::move(fn));
  s.times.emplace(id, t);
  return id;
}

void cancel_event(event_id id) {
  scheduler_state& s = state();
  auto found = s.times.find(id);
  if (found == s.times.end()) return;
  s.events.erase(event_key{found->second, id});
  s.times.erase(found);
}

std::optional<micros> next_event_time() {
  const scheduler_state& s = state();
  if (s.events.empty()) return std::nullopt;
  return s.events.begin()->first.first;
}

int run_events_until(micros now) {
  scheduler_state& s = state();
  // Events scheduled by the ones run here wait for the next call, so an
  // event that reschedules itself cannot hold this loop forever.
  event_id limit = s.next_id;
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
    s.times.erase(first->first.second);
    s.events.erase(first);
    fn();
    ++ran;
  }
  return ran;
}

void run_due_events() { run_events_until(now_us()); }

bool is_scheduled(event_id id) { return state().times.count(id) != 0; }

void wake_alarm::arm(micros t) {
  if (is_scheduled(id_)) {
    if (at_ <= t) return;
    cancel_event(id_);
  }
  at_ = t;
  id_ = schedule_at(t, [] {});
}

void reset_scheduler() {
  scheduler_state& s = state();
  s.events.clear();
  s.times.clear();
}

}  // namespace platform
