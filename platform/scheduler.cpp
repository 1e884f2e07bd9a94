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

namespace {

// Spare nodes kept at most: more than the events a machine has pending at
// once, so that the steady state allocates nothing.
constexpr std::size_t SPARE_NODES = 32;

template <typename node_type>
void keep_spare(std::vector<node_type>& spares, node_type node) {
  if (spares.size() < SPARE_NODES) spares.push_back(std::move(node));
}

// Takes the event out of the map; its node, emptied, is kept for reuse.
void drop_event(scheduler_state& s, scheduler_state::event_map::iterator event) {
  auto node = s.events.extract(event);
  node.mapped() = nullptr;
  keep_spare(s.spare_events, std::move(node));
}

void add_wake(scheduler_state& s, micros wake, event_id id) {
  if (s.spare_wakes.empty()) {
    s.wakes.emplace(wake, id);
    return;
  }
  auto node = std::move(s.spare_wakes.back());
  s.spare_wakes.pop_back();
  node.value() = event_key{wake, id};
  s.wakes.insert(std::move(node));
}

void add_times(scheduler_state& s, event_id id, event_times times) {
  if (s.spare_times.empty()) {
    s.times.emplace(id, times);
    return;
  }
  auto node = std::move(s.spare_times.back());
  s.spare_times.pop_back();
  node.key() = id;
  node.mapped() = times;
  s.times.insert(std::move(node));
}

void add_event(scheduler_state& s, event_key key, std::function<void()>&& fn) {
  if (s.spare_events.empty()) {
    s.events.emplace(key, std::move(fn));
    return;
  }
  auto node = std::move(s.spare_events.back());
  s.spare_events.pop_back();
  node.key() = key;
  node.mapped() = std::move(fn);
  s.events.insert(std::move(node));
}

// The wake and the times of an event, their nodes kept.
void forget(scheduler_state& s, event_id id) {
  auto found = s.times.find(id);
  if (found == s.times.end()) return;
  keep_spare(s.spare_wakes, s.wakes.extract(event_key{found->second.wake, id}));
  keep_spare(s.spare_times, s.times.extract(found));
}

}  // namespace

event_id schedule_deferrable(micros t, micros wake, std::function<void()> fn) {
  scheduler_state& s = state();
  event_id id = next_id++;
  wake = std::max(wake, t);
  add_event(s, event_key{t, id}, std::move(fn));
  add_wake(s, wake, id);
  add_times(s, id, event_times{t, wake});
  return id;
}

void cancel_event(event_id id) {
  scheduler_state& s = state();
  auto found = s.times.find(id);
  if (found == s.times.end()) return;
  drop_event(s, s.events.find(event_key{found->second.due, id}));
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
    drop_event(s, first);
    fn();
    ++ran;
  }
  return ran;
}

void run_due_events() { run_events_until(now_us()); }


bool reschedule(event_id id, micros t, micros wake) {
  scheduler_state& s = state();
  auto found = s.times.find(id);
  if (found == s.times.end()) return false;
  wake = std::max(wake, t);
  event_times& times = found->second;
  if (times.due != t) {
    auto node = s.events.extract(event_key{times.due, id});
    node.key().first = t;
    s.events.insert(std::move(node));
  }
  if (times.wake != wake) {
    auto node = s.wakes.extract(event_key{times.wake, id});
    node.value().first = wake;
    s.wakes.insert(std::move(node));
  }
  times = event_times{t, wake};
  return true;
}

void wake_alarm::arm(micros t, micros wake) {
  if (!reschedule(id_, t, wake)) id_ = schedule_deferrable(t, wake, [] {});
}

}  // namespace platform
