// The event queue: a vector sorted by (time, sequence), so that events due
// at the same time run in the order they were scheduled.
#include "platform/scheduler.h"

#include <algorithm>
#include <utility>

#include "platform/byte_path.h"
#include "platform/machine_state.h"

namespace platform {
namespace {

std::vector<scheduled_event>& events() { return the_machine().scheduler.events; }

// Ids stay unique across machines, so that a line of a machine that was
// replaced cannot cancel an event of the new one.
event_id next_id = 1;

BYTE_PATH bool earlier(const scheduled_event& a, const scheduled_event& b) {
  return a.due < b.due || (a.due == b.due && a.id < b.id);
}

// Puts the event in its place; the vector keeps its storage, so that the
// steady state allocates nothing.
BYTE_PATH void insert(std::vector<scheduled_event>& list, scheduled_event&& event) {
  list.insert(std::upper_bound(list.begin(), list.end(), event, earlier), std::move(event));
  note_change();
}

BYTE_PATH void remove_at(std::vector<scheduled_event>& list, std::vector<scheduled_event>::iterator at) {
  list.erase(at);
  note_change();
}

BYTE_PATH std::vector<scheduled_event>::iterator find(std::vector<scheduled_event>& list, event_id id) {
  return std::find_if(list.begin(), list.end(), [id](const scheduled_event& e) { return e.id == id; });
}

}  // namespace

event_id schedule_at(micros t, std::function<void()> fn) { return schedule_deferrable(t, t, std::move(fn)); }

event_id schedule_deferrable(micros t, micros wake, std::function<void()> fn) {
  const event_id id = next_id++;
  insert(events(), scheduled_event{t, id, std::max(wake, t), std::move(fn)});
  return id;
}

void cancel_event(event_id id) {
  std::vector<scheduled_event>& list = events();
  if (auto found = find(list, id); found != list.end()) remove_at(list, found);
}

BYTE_PATH std::optional<micros> next_event_time() {
  const std::vector<scheduled_event>& list = events();
  if (list.empty()) return std::nullopt;
  return list.front().due;
}

BYTE_PATH std::optional<micros> next_wake_time() {
  std::optional<micros> first;
  for (const scheduled_event& e : events())
    if (!first || e.wake < *first) first = e.wake;
  return first;
}

BYTE_PATH int run_events_until(micros now) {
  std::vector<scheduled_event>& list = events();
  // Events scheduled by the ones run here wait for the next call, so an
  // event that reschedules itself cannot hold this loop forever.
  const event_id limit = next_id;
  int ran = 0;
  for (;;) {
    auto first = list.begin();
    while (first != list.end() && first->due <= now && first->id >= limit) ++first;
    if (first == list.end() || first->due > now) break;
    std::function<void()> fn = std::move(first->fn);
    remove_at(list, first);
    fn();
    ++ran;
  }
  return ran;
}

void run_due_events() { run_events_until(now_us()); }

BYTE_PATH bool reschedule(event_id id, micros t, micros wake) {
  std::vector<scheduled_event>& list = events();
  auto found = find(list, id);
  if (found == list.end()) return false;
  found->wake = std::max(wake, t);
  if (found->due == t) return true;
  scheduled_event moved = std::move(*found);
  moved.due = t;
  remove_at(list, found);
  insert(list, std::move(moved));
  return true;
}

BYTE_PATH void wake_alarm::arm(micros t, micros wake) {
  if (!reschedule(id_, t, wake)) id_ = schedule_deferrable(t, wake, [] {});
}

}  // namespace platform
