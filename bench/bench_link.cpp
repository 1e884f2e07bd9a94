// The link's waits on the real clock: how often a program wakes and the
// CPU it spends while the module stays silent (in-process and on qx3sim
// through a pseudo-terminal), and how long the search takes when no module
// is there.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/qx3sim_child.h"
#include "link/link.h"
#include "link/module.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/pc/tty_line.h"
#include "serial/serial.h"
#include "tests/support/scripted_line.h"

namespace {

using bench::cpu_seconds;
using bench::row;
using bench::wall_seconds;

// One wait of link_receive for a module that says nothing, to its time
// limit: the wake-ups per second and the CPU share of wall time.
struct silent_wait {
  bool timed_out = false;
  double wakes_per_second = 0;
  double cpu_share = 0;
};

silent_wait wait_for_a_silent_module(const std::string& tty) {
  platform::reset_pc();
  if (tty.empty()) {
    test_support::wire_scripted_line(1).silent = true;
  } else {
    platform::wire_port(1, platform::open_tty_line(tty, 1));
  }
  hold_link_port(new serial(1, 9600, 0, 8, 1));
  silent_wait w;
  const double wall0 = wall_seconds();
  const double cpu0 = cpu_seconds();
  const long wakes0 = bench::wake_ups();
  try {
    link_receive();
  } catch (const link_timeout&) {
    w.timed_out = true;
  }
  const double wall = wall_seconds() - wall0;
  w.wakes_per_second = static_cast<double>(bench::wake_ups() - wakes0) / wall;
  w.cpu_share = 100.0 * (cpu_seconds() - cpu0) / wall;
  reset_program();
  platform::reset_pc();
  return w;
}

// Three waits, in-process and on a qx3sim that never answers; each row the
// median.
bool waiting_for_a_silent_module(bool on_qx3sim) {
  std::vector<double> wakes, shares;
  bool timed_out = true;
  for (int i = 0; i < 3; ++i) {
    std::optional<bench::qx3sim_child> sim;
    if (on_qx3sim) sim.emplace(std::vector<std::string>{"silent_after=0"});
    silent_wait w = wait_for_a_silent_module(sim ? sim->path : "");
    timed_out = timed_out && w.timed_out;
    wakes.push_back(w.wakes_per_second);
    shares.push_back(w.cpu_share);
  }
  const std::string where = on_qx3sim ? " (qx3sim)" : " (in-process)";
  char value[64];
  std::snprintf(value, sizeof value, "%.2f", bench::median(wakes));
  const bool wakes_ok = timed_out && bench::median(wakes) <= 2.0;
  row("wake-ups per second while waiting 5 s for a silent module" + where, value, "<= 2", wakes_ok);
  std::snprintf(value, sizeof value, "%.2f %%", bench::median(shares));
  const bool cpu_ok = timed_out && bench::median(shares) <= 1.0;
  row("CPU while waiting for a silent module" + where, value, "<= 1 % of wall", cpu_ok);
  return wakes_ok && cpu_ok;
}

bool search_time_without_a_module() {
  platform::reset_pc();
  double wall0 = wall_seconds();
  std::int16_t found = find_module();
  double wall = wall_seconds() - wall0;
  char value[64];
  std::snprintf(value, sizeof value, "%.3f s", wall);
  bool ok = found == 0 && wall >= 3.9 && wall <= 4.1;
  row("module search without a module", value, "4.0 s +- 0.1 s", ok);
  return ok;
}

}  // namespace

int main() {
  platform::use_real_clock();
  bool ok = waiting_for_a_silent_module(false);
  ok = waiting_for_a_silent_module(true) && ok;
  ok = search_time_without_a_module() && ok;
  return ok ? 0 : 1;
}
