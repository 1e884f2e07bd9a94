// The link's waits on the real clock: the CPU a program spends while the
// module stays silent, and how long the search takes when no module is
// there.

#include <cstdio>

#include "bench/bench_support.h"
#include "link/link.h"
#include "link/module.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "serial/serial.h"
#include "tests/support/scripted_line.h"

namespace {

using bench::cpu_seconds;
using bench::row;
using bench::wall_seconds;

bool cpu_while_waiting_for_a_silent_module() {
  platform::reset_pc();
  test_support::wire_scripted_line(1).silent = true;
  link_port = new serial(1, 9600, 0, 8, 1);
  double wall0 = wall_seconds();
  double cpu0 = cpu_seconds();
  bool timed_out = false;
  try {
    link_receive();
  } catch (const link_timeout&) {
    timed_out = true;
  }
  double wall = wall_seconds() - wall0;
  double cpu = cpu_seconds() - cpu0;
  reset_module_state();
  platform::reset_pc();
  double share = 100.0 * cpu / wall;
  char value[64];
  std::snprintf(value, sizeof value, "%.2f %% of %.2f s", share, wall);
  bool ok = timed_out && share <= 2.0;
  row("CPU while waiting for a silent module", value, "<= 2 % of wall", ok);
  return ok;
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
  bool ok = cpu_while_waiting_for_a_silent_module();
  ok = search_time_without_a_module() && ok;
  return ok ? 0 : 1;
}
