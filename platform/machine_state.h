// The state of the emulated machine in one place: its clock, its event
// queue, the host descriptors it watches, the PC hardware, the console, the
// keyboard, the drive table and the Windows calls. One owner
// holds it; resetting the machine is replacing it whole. Only platform/
// includes this file.
#pragma once

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/host_watch.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/pc/pic.h"
#include "platform/pc/uart.h"
#include "platform/scheduler.h"

namespace platform {

// Reads a host clock: clock_gettime's signature.
using clock_reader = int (*)(clockid_t, timespec*);
// The fastest reader of the host's monotonic clock this process has.
clock_reader monotonic_reader();

struct clock_state {
  bool is_virtual = false;
  micros virtual_now = 0;
  // Next to the reading it makes, so that a reading touches one line.
  clock_reader read_monotonic = monotonic_reader();
  micros start = monotonic_us();
  // The real clock's time while it runs ahead of the host's.
  micros ahead = 0;
  // The host's clock as last read, and how many more uses it may serve;
  // 0 when it must be read anew.
  micros reading = 0;
  int reading_uses_left = 0;

  micros monotonic_us() const {
    timespec t{};
    read_monotonic(CLOCK_MONOTONIC, &t);
    return static_cast<micros>(t.tv_sec) * 1'000'000 + static_cast<micros>(t.tv_nsec) / 1000;
  }
};

// Reads the host's clock anew. Out of line, so that reusing a reading, done
// some fifteen times for each byte on the line, stays a few instructions.
micros read_host_clock(clock_state& s);

// The host's clock: the last reading, reused while it may be.
[[gnu::always_inline]] inline micros clock_reading(clock_state& s) {
  if (s.reading_uses_left == 0) return read_host_clock(s);
  --s.reading_uses_left;
  return s.reading;
}

// now_us() on the clock given, inline for the machine's own byte path.
[[gnu::always_inline]] inline micros clock_now(clock_state& s) {
  if (s.is_virtual) return s.virtual_now;
  return std::max(clock_reading(s), s.ahead);
}

struct scheduled_event {
  micros due;
  event_id id;
  // The latest time a sleeping wait may wake for it.
  micros wake;
  std::function<void()> fn;
};

// The pending events, ordered by (due, id): a handful at a time (a wake-up
// per line, a key timer), so one vector, kept sorted, serves them without a
// node to allocate or a map to walk per byte.
struct scheduler_state {
  std::vector<scheduled_event> events;
};

struct host_state {
  host_watch sources;
  bool in_service = false;
  bool woke = false;
  // The clock's time of the last service that left nothing to do, and the
  // change count it left; unset while something is left.
  std::optional<micros> idle_at;
  std::uint64_t idle_changes = 0;
  micros last_poll = 0;
  bool polled_once = false;
  micros last_flush = 0;
  micros lateness = 0;
};

// The vectors come last: two of their 4 KiB are in use, and the fields a
// byte reads stay together before them.
struct pc_state {
  std::array<uart, 2> ports{uart(1), uart(2)};
  pic controller;
  bool interrupt_flag = true;
  port_observer observer;
  std::array<interrupt_vector, 256> vectors{};
};

// Positions are kept 0-based in screen coordinates.
struct console_state {
  cell cells[SCREEN_ROWS][SCREEN_COLUMNS];
  std::uint8_t attr = 0x07;
  int left = 0, top = 0, right = SCREEN_COLUMNS - 1, bottom = SCREEN_ROWS - 1;
  int x = 0, y = 0;
  std::uint64_t generation = 0;
  int bells = 0;
};

struct keyboard_state {
  std::deque<int> queue;
  // A typed extended key's 0 waits here for its scan code, so that the two
  // are queued, or dropped, together.
  bool scan_follows = false;
  key_wait_hook hook;
};

struct drive_table {
  std::array<std::optional<std::string>, 26> folders;
  // Tests: the walk in place of openat2, and a hook between resolving a
  // name and using it.
  bool walk_only = false;
  std::function<void()> resolved_hook;
  drive_table() {
    if (const char* home = std::getenv("HOME"); home && *home) folders['C' - 'A'] = home;
  }
};

struct windows_state {
  int proc_instances = 0;
};

// Declared in this order so that the PC (whose lines cancel their events
// and leave the host's watch) goes before the scheduler and the host, and
// the console and the keyboard outlast whatever a line or a key wait hook
// does as it goes.
struct machine {
  console_state console;
  keyboard_state keyboard;
  drive_table drives;
  windows_state windows;
  // Counts the changes that a service acts on: see note_change.
  std::uint64_t changes = 0;
  clock_state clock;
  scheduler_state scheduler;
  host_state host;
  pc_state pc;
};

// The current machine, made at the first use. Never destroyed: the
// terminal's exit handler may still need it, whatever the order of static
// destruction. A plain pointer, read inline: every platform call reaches
// the machine many times.
extern machine* current_machine;
machine& first_machine();
inline machine& the_machine() { return current_machine ? *current_machine : first_machine(); }

// Something a service acts on has changed: an event was scheduled, moved or
// gone, a host source was run, added or removed, a register was written or
// a byte sent, a received byte was read or taken, an interrupt was
// delivered or enabled, a vector was set. A service that leaves nothing to
// do at its time (no event due, no interrupt waiting) notes the count; the
// next one at the same clock reading, with no change since, is skipped. Every
// port read services the machine, so that skip saves most of the work of
// sending a byte.
inline void note_change() { ++the_machine().changes; }

// Moves every byte whose time has come into the UARTs and delivers their
// interrupts; the machine runs it at every service.
void service_pc();
// The CPU would take an interrupt now: a service would deliver it.
bool interrupt_waiting();

}  // namespace platform
