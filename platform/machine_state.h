// The state of the emulated machine in one place: its clock, its event
// queue, the host descriptors it watches and the PC hardware. One owner
// holds it; resetting the machine is replacing it whole. Only platform/
// includes this file.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/pc/pic.h"
#include "platform/pc/uart.h"
#include "platform/scheduler.h"

namespace platform {

struct clock_state {
  bool is_virtual = false;
  micros virtual_now = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

using event_key = std::pair<micros, event_id>;

struct event_times {
  micros due;
  micros wake;
};

struct scheduler_state {
  std::map<event_key, std::function<void()>> events;
  // The latest time a sleeping wait may wake for each event.
  std::set<event_key> wakes;
  std::unordered_map<event_id, event_times> times;
};

struct host_state {
  std::vector<host_source*> sources;
  bool in_service = false;
  bool woke = false;
  micros last_poll = 0;
  bool polled_once = false;
  micros last_flush = 0;
  micros lateness = 0;
};

struct pc_state {
  std::array<uart, 2> ports{uart(1), uart(2)};
  pic controller;
  std::array<interrupt_handler, 256> vectors{};
  bool interrupt_flag = true;
  port_observer observer;
};

// Declared in this order so that the PC (whose lines cancel their events
// and leave the host's watch) goes before the scheduler and the host.
struct machine {
  clock_state clock;
  scheduler_state scheduler;
  host_state host;
  pc_state pc;
};

// The current machine. Never destroyed: the terminal's exit handler may
// still need it, whatever the order of static destruction.
machine& the_machine();

// Moves every byte whose time has come into the UARTs and delivers their
// interrupts; the machine runs it at every service.
void service_pc();

}  // namespace platform
