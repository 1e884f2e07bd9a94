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

namespace {

using bench::cpu_seconds;
using bench::row;
using bench::wall_seconds;

constexpr int CHIP_BYTES = 8192;

// What the chips hold before the operation, so that it runs to its normal
// end: blank chips, or chips that already hold the buffer for the
// verifications.
enum class chips { BLANK, HOLD_BUFFER };

struct operation {
  const char* name;
  op_result (*run)();
  chips start;
};

const operation OPERATIONS[] = {
    {"read_source_eprom", read_source_eprom, chips::BLANK},
    {"read_destination_eprom", read_destination_eprom, chips::BLANK},
    {"blank_check_eprom", blank_check_eprom, chips::BLANK},
    {"verify_eprom", verify_eprom, chips::HOLD_BUFFER},
    {"program_eprom", program_eprom, chips::BLANK},
    {"copy_eprom", copy_eprom, chips::BLANK},
    {"verify_eprom_copy", verify_eprom_copy, chips::BLANK},
    {"auto_eprom", auto_eprom, chips::BLANK},
    {"read_mach", read_mach, chips::BLANK},
    {"blank_check_mach", blank_check_mach, chips::BLANK},
    {"erase_mach", erase_mach, chips::BLANK},
    {"verify_mach", verify_mach, chips::HOLD_BUFFER},
    {"program_mach", program_mach, chips::BLANK},
    {"verify_mach_copy", verify_mach_copy, chips::BLANK},
    {"copy_mach_from_eprom", copy_mach_from_eprom, chips::BLANK},
    {"protect_mach", protect_mach, chips::BLANK},
    {"auto_mach", auto_mach, chips::BLANK},
};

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

void start_machine(bool real_clock, chips start) {
  reset_module_state();
  platform::reset_machine();
  platform::reset_pc();
  platform::reset_console();
  platform::reset_keyboard();
  reset_screen_kit();
  static screen_sink screen;
  set_op_sink(&screen);
  if (real_clock) platform::use_real_clock();
  std::string error;
  std::unique_ptr<platform::serial_line> line = sim::make_line("type=2764,pace=line", error);
  if (!line) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    std::exit(2);
  }
  sim::module* module = sim::module_of(line.get());
  platform::wire_port(1, std::move(line));
  link_port = new serial(1, 9600, 0, 8, 1);
  fill_buffer();
  if (start == chips::HOLD_BUFFER) {
    module->destination().assign(prog_buffer, prog_buffer + CHIP_BYTES);
    for (int r = 0; r < FUSE_ROWS; ++r) {
      for (int c = 0; c < FUSE_COLUMNS; ++c) module->mach_fuses()[r][c] = fuse_map[r][c];
    }
  }
}

struct measure {
  double seconds = 0;  // on the clock the run used
  double cpu = 0;
  bool finished = false;
  op_result result = OP_DONE;
};

measure run_once(const operation& op, bool real_clock) {
  start_machine(real_clock, op.start);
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
  for (const operation& op : OPERATIONS) {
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
