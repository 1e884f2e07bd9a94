// The EPROM and MACH operations against the simulated module at line pace
// with a 2764: each runs once on the real clock and once on the virtual
// clock. The virtual run's time is the protocol's own minimum (the line,
// the mandated pauses, the module's processing); the real run should take
// no longer than that and leave the CPU idle while it waits.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "buffer/prog_buffer.h"
#include "console/screen_sink.h"
#include "device/eprom_ops.h"
#include "device/mach_ops.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/serial_line.h"
#include "screen/screen_kit.h"
#include "serial/serial.h"
#include "simulator/module.h"
#include "simulator/sim_line.h"
#include "tests/support/device_operations.h"
#include "tests/support/fresh_program.h"
#include "tests/support/mach_fuses.h"

namespace {

using bench::cpu_seconds;
using bench::row;
using bench::wall_seconds;

constexpr int CHIP_BYTES = 8192;

// An image with four varied blocks among blank ones, so that programming
// sends both block forms; a fuse map that a blank MACH takes.
void fill_buffer() {
  clear_prog_buffer();
  for (int i = 0; i < 4 * EPROM_BLOCK; ++i) prog_buffer[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  for (int r = 0; r < FUSE_ROWS; ++r) {
    for (int c = 0; c < FUSE_COLUMNS; ++c) fuse_map[r][c] = static_cast<std::uint8_t>((r + 3 * c) & 0x0F);
  }
  buffer_kind = BUFFER_MACH;
}

void start_machine(bool real_clock, bool chips_hold_buffer) {
  test_support::fresh_program();
  static screen_sink screen;
  set_op_sink(&screen);
  if (real_clock) platform::use_real_clock();
  std::unique_ptr<platform::serial_line> line;
  if (auto error = sim::make_line("type=2764,pace=line", line)) {
    std::fprintf(stderr, "simulator: %s\n", error->c_str());
    std::exit(2);
  }
  sim::module* module = sim::module_of(line.get());
  platform::wire_port(1, std::move(line));
  test_support::open_link_port();
  fill_buffer();
  if (chips_hold_buffer) {
    module->destination().assign(prog_buffer, prog_buffer + CHIP_BYTES);
    test_support::copy_fuse_map_to_mach(*module);
  }
}

struct measure {
  double seconds = 0;  // on the clock the run used
  double cpu = 0;
  bool finished = false;
  op_result result = OP_DONE;
};

measure run_once(const test_support::device_operation& op, bool real_clock) {
  start_machine(real_clock, test_support::verifies_buffer(op));
  measure m;
  const platform::micros t0 = platform::now_us();
  const double cpu0 = cpu_seconds();
  try {
    m.result = op.run();
    m.finished = true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", op.name, e.what());
  }
  m.seconds = static_cast<double>(platform::now_us() - t0) / 1e6;
  m.cpu = cpu_seconds() - cpu0;
  return m;
}

}  // namespace

// Arguments, when given, name the operations to run; none runs them all.
int main(int argc, char** argv) {
  bool ok = true;
  const double bench_start = wall_seconds();
  for (const test_support::device_operation& op : test_support::DEVICE_OPERATIONS) {
    bool chosen = argc < 2;
    for (int i = 1; i < argc; ++i) chosen = chosen || std::strcmp(argv[i], op.name) == 0;
    if (!chosen) continue;
    const measure virtual_run = run_once(op, false);
    const double wall0 = wall_seconds();
    const measure real_run = run_once(op, true);
    const double wall = wall_seconds() - wall0;

    const bool same_end = virtual_run.finished && real_run.finished && virtual_run.result == real_run.result;
    const double ratio = virtual_run.seconds > 0 ? real_run.seconds / virtual_run.seconds : 0;
    char value[96];
    std::snprintf(value, sizeof value, "%.4f (%.3f s / %.3f s)", ratio, real_run.seconds, virtual_run.seconds);
    const bool ratio_ok = same_end && ratio <= 1.02;
    row(std::string(op.name) + " real / virtual time", value, "<= 1.02", ratio_ok);

    const double share = wall > 0 ? 100.0 * real_run.cpu / wall : 0;
    std::snprintf(value, sizeof value, "%.2f %% of %.3f s", share, wall);
    const bool cpu_ok = same_end && share <= 2.0;
    row(std::string(op.name) + " CPU", value, "<= 2 % of wall", cpu_ok);
    ok = ok && ratio_ok && cpu_ok;
  }
  reset_module_state();
  platform::reset_machine();
  platform::reset_pc();
  std::fprintf(stderr, "bench_device: %.0f s\n", wall_seconds() - bench_start);
  return ok ? 0 : 1;
}
