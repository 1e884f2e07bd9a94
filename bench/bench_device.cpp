// The EPROM and MACH operations against the simulated module at line pace
// with a 2764, in-process and (the read and the two programmings) on
// qx3sim through a pseudo-terminal: each runs three times on the real clock
// and once on the virtual clock. The virtual run's time is the protocol's
// own minimum (the line, the mandated pauses, the module's processing); the
// real runs should take no longer than that and leave the CPU idle while
// they wait. In-process the CPU has an absolute goal; on qx3sim the read is
// judged against the stream floor woken once per 8 ms, run beside it on a
// qx3sim of its own and paired with it second by second, and the
// programmings (an echoed write, then a streamed verify) are judged phase
// by phase in the qx3 rows.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/counting_line.h"
#include "bench/paired_sampler.h"
#include "bench/phase_report.h"
#include "bench/qx3sim_child.h"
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
#include "platform/pc/tty_line.h"
#include "platform/serial_line.h"
#include "screen/screen_kit.h"
#include "serial/serial.h"
#include "simulator/module.h"
#include "simulator/sim_line.h"
#include "tests/support/device_operations.h"
#include "tests/support/fresh_program.h"
#include "tests/support/mach_fuses.h"
#include "tests/support/scratch_folder.h"

namespace {

using bench::cpu_seconds;
using bench::row;
using bench::wall_seconds;

constexpr int CHIP_BYTES = 8192;

// An image with four varied blocks among blank ones, so that programming
// sends both block forms; a fuse map that a blank MACH takes.
void fill_buffer() {
  clear_prog_buffer();
  for (int i = 0; i < 4 * EPROM_BLOCK; ++i) the_program().prog_buffer[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  for (int r = 0; r < FUSE_ROWS; ++r) {
    for (int c = 0; c < FUSE_COLUMNS; ++c) the_program().fuse_map[r][c] = static_cast<std::uint8_t>((r + 3 * c) & 0x0F);
  }
  the_program().buffer_kind = BUFFER_MACH;
}

using bench::counting_line;

// Where the module answers: in-process, or qx3sim on a pseudo-terminal
// that the program opens as a host tty.
enum class module_at { IN_PROCESS, QX3SIM };

void start_machine(bool real_clock, bool chips_hold_buffer, const std::string& tty) {
  test_support::fresh_program();
  static screen_sink screen;
  the_program().sink = &screen;
  if (real_clock) platform::use_real_clock();
  std::unique_ptr<platform::serial_line> line;
  sim::module* module = nullptr;
  if (tty.empty()) {
    if (auto error = sim::make_line("type=2764,pace=line", line)) {
      std::fprintf(stderr, "simulator: %s\n", error->c_str());
      std::exit(2);
    }
    module = sim::module_of(line.get());
  } else {
    line = platform::open_tty_line(tty, 1);
    if (!line) {
      std::fprintf(stderr, "bench_device: cannot open %s\n", tty.c_str());
      std::exit(2);
    }
  }
  counting_line::received = 0;
  platform::wire_port(1, std::make_unique<counting_line>(std::move(line)));
  test_support::open_link_port();
  fill_buffer();
  if (chips_hold_buffer && module) {
    module->destination().assign(the_program().prog_buffer, the_program().prog_buffer + CHIP_BYTES);
    test_support::copy_fuse_map_to_mach(*module);
  }
}

struct measure {
  double seconds = 0;  // on the clock the run used
  double cpu_share = 0;  // % of wall time
  double wakes_per_byte = 0;
  // On qx3sim: the CPU against the floor's over each second of the read,
  // both receiving at the line's rate.
  std::vector<double> floor_ratios;
  bool finished = false;
  op_result result = OP_DONE;
};

// A read is one stream, judged against the stream floor woken once per
// 8 ms; a programming is an echoed write and a streamed verify, whose
// phases the qx3 rows judge apart.
bool one_stream(const test_support::device_operation& op) { return std::string(op.name).rfind("read", 0) == 0; }

std::optional<bench::phase_runner> floors;

measure run_once(const test_support::device_operation& op, bool real_clock, module_at where) {
  // A fresh module for every run, so that each starts from blank chips.
  std::optional<bench::qx3sim_child> sim;
  if (where == module_at::QX3SIM) sim.emplace(std::vector<std::string>{"type=2764", "pace=line"});
  if (sim && sim->path.empty()) {
    std::fprintf(stderr, "bench_device: qx3sim did not start\n");
    return measure{};
  }
  start_machine(real_clock, test_support::verifies_buffer(op), sim ? sim->path : "");
  // A read's floor runs beside it, so that both meet the same host load.
  std::optional<bench::qx3sim_child> floor_sim;
  bench::floor_beside floor;
  std::optional<bench::paired_sampler> paired;
  if (sim && floors && one_stream(op)) {
    floor_sim.emplace(std::vector<std::string>{"type=2764", "pace=line"});
    floor = floors->start_floor("batched", floor_sim->path, std::to_string(CHIP_BYTES), "device");
    paired.emplace(floor.pid);
  }
  measure m;
  const platform::micros t0 = platform::now_us();
  const double wall0 = wall_seconds();
  const double cpu0 = cpu_seconds();
  const long wakes0 = bench::wake_ups();
  try {
    m.result = op.run();
    m.finished = true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", op.name, e.what());
  }
  m.seconds = static_cast<double>(platform::now_us() - t0) / 1e6;
  const double wall = wall_seconds() - wall0;
  const double cpu = cpu_seconds() - cpu0;
  m.cpu_share = wall > 0 ? 100.0 * cpu / wall : 0;
  const auto received = static_cast<double>(counting_line::received);
  m.wakes_per_byte = received > 0 ? static_cast<double>(bench::wake_ups() - wakes0) / received : 0;
  if (paired) {
    m.floor_ratios = paired->ratios(1.0);
    if (!bench::phase_runner::stop(floor)) m.floor_ratios.clear();
  }
  reset_program();
  platform::reset_pc();
  return m;
}

// The operations whose wake-ups per byte received are measured: a stream
// in, and byte-by-byte echoed transfers out.
bool streams(const test_support::device_operation& op) {
  const std::string name = op.name;
  return name == "read_source_eprom" || name == "program_eprom" || name == "program_mach";
}

constexpr int RUNS = 3;

// The rows of one operation with the module at where: each the median of
// RUNS runs on the real clock, against one run on the virtual clock.
bool bench_operation(const test_support::device_operation& op, module_at where) {
  const measure virtual_run = run_once(op, false, module_at::IN_PROCESS);
  std::vector<double> ratios, shares, wakes, seconds, floor_ratios;
  bool same_end = virtual_run.finished;
  for (int i = 0; i < RUNS; ++i) {
    const measure real_run = run_once(op, true, where);
    same_end = same_end && real_run.finished && real_run.result == virtual_run.result;
    seconds.push_back(real_run.seconds);
    ratios.push_back(virtual_run.seconds > 0 ? real_run.seconds / virtual_run.seconds : 0);
    shares.push_back(real_run.cpu_share);
    wakes.push_back(real_run.wakes_per_byte);
    floor_ratios.insert(floor_ratios.end(), real_run.floor_ratios.begin(), real_run.floor_ratios.end());
  }
  const std::string name = std::string(op.name) + (where == module_at::QX3SIM ? " on qx3sim" : "");
  char value[96];
  std::snprintf(value, sizeof value, "%.4f (%.3f s / %.3f s)", bench::median(ratios), bench::median(seconds),
                virtual_run.seconds);
  // On qx3sim no faster either: the line it serves carries no more than the
  // in-process one.
  const bool on_qx3sim = where == module_at::QX3SIM;
  const bool ratio_ok = same_end && bench::median(ratios) <= 1.02 && (!on_qx3sim || bench::median(ratios) >= 0.98);
  row(name + " real / virtual time", value, on_qx3sim ? "0.98 to 1.02" : "<= 1.02", ratio_ok);

  std::snprintf(value, sizeof value, "%.2f %%", bench::median(shares));
  // In-process the host's cost is the program's alone; on a tty the host
  // charges its own floor, which the rows against the floors judge.
  bool cpu_ok = true;
  if (where == module_at::IN_PROCESS) {
    cpu_ok = same_end && bench::median(shares) <= 1.0;
    row(name + " CPU", value, "<= 1 % of wall", cpu_ok);
  } else {
    bench::reference_row(name + " CPU", value);
  }
  if (where == module_at::QX3SIM && one_stream(op)) {
    std::snprintf(value, sizeof value, "%.2f (%zu seconds paired)", bench::median(floor_ratios), floor_ratios.size());
    const bool floor_ok = same_end && bench::median(floor_ratios) > 0 && bench::median(floor_ratios) <= 1.5;
    row(name + " CPU per byte / the 8 ms stream floor's", value, "<= 1.5", floor_ok);
    cpu_ok = floor_ok;
  }
  if (!streams(op)) return ratio_ok && cpu_ok;

  const double wakes_goal = where == module_at::QX3SIM && one_stream(op) ? 0.2 : 1.1;
  std::snprintf(value, sizeof value, "%.2f", bench::median(wakes));
  const bool wakes_ok = same_end && bench::median(wakes) <= wakes_goal;
  char goal[16];
  std::snprintf(goal, sizeof goal, "<= %.1f", wakes_goal);
  row(name + " wake-ups per byte received", value, goal, wakes_ok);
  return ratio_ok && cpu_ok && wakes_ok;
}

}  // namespace

// Arguments, when given, name the operations to run; none runs them all.
// Every operation runs in-process; the streaming ones also on qx3sim.
int main(int argc, char** argv) {
  bool ok = true;
  const double bench_start = wall_seconds();
  const std::filesystem::path build = bench::build_folder();
  test_support::scratch_folder scratch("bench-device-");
  floors.emplace(build, scratch.path());
  for (const test_support::device_operation& op : test_support::DEVICE_OPERATIONS) {
    bool chosen = argc < 2;
    for (int i = 1; i < argc; ++i) chosen = chosen || std::strcmp(argv[i], op.name) == 0;
    if (!chosen) continue;
    ok = bench_operation(op, module_at::IN_PROCESS) && ok;
    if (streams(op)) ok = bench_operation(op, module_at::QX3SIM) && ok;
  }
  floors.reset();
  reset_program();
  platform::reset_machine();
  std::fprintf(stderr, "bench_device: %.0f s\n", wall_seconds() - bench_start);
  return ok ? 0 : 1;
}
