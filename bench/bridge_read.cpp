// The line-paced 2764 read of a module reached through a tty (the bridge of
// ser2net and socat that bench_bridge.py builds), against the protocol's own
// time: the same read on the virtual clock, the simulated module in process.
//
// Usage: bridge_read TTY; prints one row of the bench table.
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "console/screen_sink.h"
#include "device/eprom_ops.h"
#include "link/link.h"
#include "link/op_sink.h"
#include "platform/clock.h"
#include "platform/pc/tty_line.h"
#include "platform/serial_line.h"
#include "simulator/sim_line.h"
#include "tests/support/fresh_program.h"

namespace {

// Seconds the read took on the clock in use; negative when it did not end
// with the chip read.
double timed_read(std::unique_ptr<platform::serial_line> line) {
  static screen_sink screen;
  the_program().sink = &screen;
  platform::wire_port(1, std::move(line));
  test_support::open_link_port();
  const platform::micros t0 = platform::now_us();
  op_result result = OP_DEVICE_FAILED;
  try {
    result = read_source_eprom();
  } catch (const link_timeout&) {
  }
  const double seconds = static_cast<double>(platform::now_us() - t0) / 1e6;
  return result == OP_DONE ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bridge_read TTY\n");
    return 2;
  }
  const std::string metric = "read_source_eprom 2764 through ser2net and socat, real / virtual time";
  test_support::fresh_program();
  std::unique_ptr<platform::serial_line> simulated;
  const double virtual_seconds = sim::make_line("type=2764,pace=line", simulated) ? -1 : timed_read(std::move(simulated));

  test_support::fresh_program();
  platform::use_real_clock();
  platform::tty_refusal refused;
  auto bridged = platform::open_tty_line(argv[1], 1, refused);
  const double real_seconds = bridged ? timed_read(std::move(bridged)) : -1;
  test_support::fresh_program();

  char value[128];
  if (virtual_seconds <= 0 || real_seconds <= 0) {
    std::snprintf(value, sizeof value, "failed: %s", !bridged ? platform::tty_refusal_text(refused) : "no read");
    bench::row(metric, value, "<= 1.05", false);
    return 1;
  }
  const double ratio = real_seconds / virtual_seconds;
  std::snprintf(value, sizeof value, "%.4f (%.3f s / %.3f s)", ratio, real_seconds, virtual_seconds);
  bench::row(metric, value, "<= 1.05", ratio <= 1.05);
  return ratio <= 1.05 ? 0 : 1;
}
