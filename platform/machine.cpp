// The machine's heartbeat: host descriptors, due events and the PC
// hardware, and the waits built on them; the one owner of the machine's
// state.
#include "platform/machine.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/byte_path.h"
#include "platform/machine_state.h"
#include "platform/scheduler.h"
#include "platform/terminal.h"
#include "platform/virtual_clock.h"
#include "platform/ways_out.h"

namespace platform {
namespace {

// Host descriptors are polled at most this often while nothing is due, so
// that a port access stays cheap.
constexpr micros POLL_INTERVAL_US = 100;

// While the program waits, the screen is sent at least this often, even
// when every wait ends early for a byte.
constexpr micros FLUSH_INTERVAL_US = 20'000;

// The most of a late wake-up that the PC's own time leaves out: a host
// busy with other work can be that late.
constexpr micros MAX_LATENESS_US = 5000;

// How far the real clock may run ahead of the host's while no peer outside
// the process waits on it: a wait for the machine's own events (an
// in-process module's echo) jumps to them instead of sleeping, and sleeps
// the lead off once it would grow past this. Every echoed byte would
// otherwise cost a sleep and a wake-up; the program keeps the line's pace
// within this much, less than the eye sees.
constexpr micros RUN_AHEAD_US = 10'000;

host_state& state() { return the_machine().host; }

// now_us(), inline: the waits and services read the clock several times for
// each byte on the line.
[[gnu::always_inline]] inline micros clock_time() { return clock_now(the_machine().clock); }

// Waits at most the timeout for host input and runs the sources that have
// some. Returns how many ran.
BYTE_PATH int poll_sources(const timespec& timeout) {
  host_state& s = state();
  int ran = s.sources.run_ready(timeout, clock_is_virtual());
  s.last_poll = clock_time();
  s.polled_once = true;
  if (ran > 0) {
    s.woke = true;
    note_change();
  }
  return ran;
}

struct service_guard {
  service_guard() { state().in_service = true; }
  ~service_guard() { state().in_service = false; }
  service_guard(const service_guard&) = delete;
  service_guard& operator=(const service_guard&) = delete;
};

// The full service at now, out of line: most services are skipped, and
// the skip is then a handful of instructions with no registers to save.
[[gnu::noinline]] BYTE_PATH void service_at(micros now, bool skip_poll) {
  host_state& s = state();
  service_guard guard;
  if (!skip_poll && !s.sources.empty()) {
    auto next = next_event_time();
    bool due = next && *next <= now;
    // The virtual clock polls at every service: its time stands still
    // between waits, and tests want every byte seen at once.
    if (clock_is_virtual() || !s.polled_once || now - s.last_poll >= POLL_INTERVAL_US || due) {
      poll_sources(timespec{0, 0});
      now = clock_time();
    }
  }
  if (run_events_until(now) > 0) s.woke = true;
  service_pc();
  // Events that the ones run here scheduled for now, or an interrupt a
  // handler left up, are for the next service.
  const auto next = next_event_time();
  if ((!next || *next > now) && !interrupt_waiting()) {
    s.idle_at = now;
    s.idle_changes = the_machine().changes;
  } else {
    s.idle_at.reset();
  }
}

// One service; skip_poll when the caller has just polled.
BYTE_PATH void service_once(bool skip_poll) {
  machine& m = the_machine();
  if (m.host.in_service) return;
  const micros now = clock_time();
  // The virtual clock's tests change their lines between services without
  // a platform call, so it never skips.
  if (m.host.idle_at == now && m.host.idle_changes == m.changes && !m.clock.is_virtual) return;
  service_at(now, skip_poll);
}

void wait_virtual(micros deadline, bool wake_early) {
  host_state& s = state();
  if (s.in_service) {
    // A wait inside an interrupt handler cannot run events; it just lets
    // the time pass.
    set_virtual_time(deadline);
    return;
  }
  while (clock_time() < deadline) {
    auto next = next_event_time();
    micros t = next && *next < deadline ? std::max(*next, clock_time()) : deadline;
    if (auto nap = s.sources.nap_until(); nap && *nap < t) t = std::max(*nap, clock_time());
    set_virtual_time(t);
    service_once(false);
    if (wake_early && s.woke) return;
  }
}

BYTE_PATH void flush_screen() {
  if (!terminal_taken()) return;
  flush_terminal();
  // A terminal slow to read may have held the flush.
  forget_clock_reading();
  state().last_flush = clock_time();
}

BYTE_PATH void wait_real(micros deadline, bool wake_early) {
  host_state& s = state();
  for (micros now = clock_time(); now < deadline; now = clock_time()) {
    // Until the deadline or the next event, or later for an event that may
    // wait (a stream of bytes), but never past the deadline for it.
    micros until = deadline;
    if (auto wake = next_wake_time(); wake && *wake < until)
      until = *wake;
    else if (auto due = next_event_time(); due && *due < until)
      until = *due;
    // A line left unread while a stream comes is read when its nap ends.
    if (auto nap = s.sources.nap_until(); nap && *nap < until) until = *nap;
    until = std::max(until, now);
    if (!s.in_service && !s.sources.has_real_time_peer() && until <= host_now_us() + RUN_AHEAD_US) {
      if (now - s.last_flush >= FLUSH_INTERVAL_US) flush_screen();
      run_ahead_to(until);
      s.lateness = 0;
      poll_sources(timespec{0, 0});
      service_once(true);
      if (wake_early && s.woke) return;
      continue;
    }
    // Before sleeping, the user sees the screen as it stands.
    flush_screen();
    // The host sleeps off the lead the clock has on it, too.
    const micros host_now = std::min(host_now_us(), until);
    micros wait = until - host_now;
    timespec timeout{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    if (s.in_service) {
      nanosleep(&timeout, nullptr);
      forget_clock_reading();
      continue;
    }
    int ready = poll_sources(timeout);
    // How late the host woke the program for the time it asked.
    s.lateness = ready == 0 ? std::min(clock_time() - std::min(clock_time(), until), MAX_LATENESS_US) : 0;
    service_once(true);
    if (wake_early && s.woke) return;
  }
}

}  // namespace

BYTE_PATH void service() { service_once(false); }

void service_all_input() {
  host_state& s = state();
  note_change();
  // A nap lasts no later than now, and the poll is not skipped.
  s.sources.set_nap_limit(clock_time());
  s.polled_once = false;
  service_once(false);
}

micros pc_now_us() {
  micros now = clock_time();
  return now - std::min(now, state().lateness);
}

BYTE_PATH void wake_waiter() { state().woke = true; }

BYTE_PATH void wait_until(micros deadline, bool wake_early) {
  host_state& s = state();
  s.woke = false;
  // A stream is left unread no later than the deadline of the wait: the
  // program then sees every byte that came before it.
  s.sources.set_nap_limit(deadline);
  service_once(false);
  if (!clock_is_virtual() && clock_time() - s.last_flush >= FLUSH_INTERVAL_US) flush_screen();
  if (wake_early && s.woke) return;
  if (clock_is_virtual())
    wait_virtual(deadline, wake_early);
  else
    wait_real(deadline, wake_early);
}

void add_host_source(host_source* source) {
  state().sources.add(source);
  note_change();
}

void remove_host_source(host_source* source) {
  state().sources.remove(source);
  note_change();
}

namespace {

// The report belongs to the process, as the terminal's restore does, not
// to the machine, which tests replace.
std::function<void(int)>& exit_report() {
  static std::function<void(int)> report;
  return report;
}

}  // namespace

void set_exit_report(std::function<void(int code)> report) { exit_report() = std::move(report); }

void exit_program(int code) {
  bound_exit_time(code);
  if (code != 0) {
    release_terminal_keeping_text();
    if (exit_report()) exit_report()(code);
  } else {
    release_terminal();
  }
  std::exit(code);
}

machine* current_machine = nullptr;

machine& first_machine() {
  current_machine = new machine;
  return *current_machine;
}

void reset_machine() {
  // The old machine goes once the new one stands: its lines cancel their
  // events and leave the host's watch on a machine that has neither.
  // The screen's generation goes on counting, so that a terminal that
  // flushed the old screen draws the new one.
  machine* old = &the_machine();
  auto* fresh = new machine;
  fresh->console.generation = old->console.generation + 1;
  current_machine = fresh;
  delete old;
  use_virtual_clock();
}

}  // namespace platform
