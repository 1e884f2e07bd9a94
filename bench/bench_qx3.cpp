// qx3 programming and reading a 2764 at line pace: the built qx3 against
// the built qx3sim on a pseudo-terminal, on the real clock, each phase of
// it judged against the host's own floor for that phase: the echo floor for
// an echoed write, the stream floor woken once per 8 ms for a streamed read
// or verify. The floors run beside qx3, each on a qx3sim of its own, and
// their CPU is read over qx3's own stretches of each phase: the host's load
// and clock rate, which move the floor by a quarter within minutes, then
// weigh on both sides of each ratio alike.
// Beside it the same command in-process against the simulated module on
// the virtual clock, whose time is the protocol's own minimum.
//
// Usage: bench_qx3 [BUILD_DIR]; BUILD_DIR holds bin/qx3, bin/qx3sim,
// bench/floor_loop and bench/libphase_counts.so, and defaults to the
// folder above this program.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/counting_line.h"
#include "bench/phase_report.h"
#include "bench/qx3sim_child.h"
#include "cli/image_files.h"
#include "cli/qx3_main.h"
#include "cli/qx3_state.h"
#include "link/link.h"
#include "link/module.h"
#include "platform/clock.h"
#include "platform/serial_line.h"
#include "simulator/sim_line.h"
#include "tests/support/fresh_program.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using bench::phase;
using bench::row;

constexpr int CHIP_BYTES = 8192;
constexpr int ROUNDS = 5;
// The echo floor's bytes per pass; it repeats them while qx3 runs.
constexpr long ECHO_FLOOR_BYTES = 2000;

using bench::counting_line;

// Handed over through a global because qx3_main calls wire_simulator with a fixed signature;
// run_virtual must set it before that call.
std::string sim_options;

// Passed to qx3_main as its way of wiring ports. The requested port is ignored: port 1 gets a
// simulated module built from sim_options, wrapped in counting_line so that received bytes are
// tallied, and port 2 gets none. A returned text is the error, nullopt means success.
std::optional<std::string> wire_simulator(const std::optional<std::string>&, std::array<boot::port_wiring, 2>& wired) {
  std::unique_ptr<platform::serial_line> line;
  if (auto error = sim::make_line(sim_options, line)) return error;
  platform::wire_port(1, std::make_unique<counting_line>(std::move(line)));
  wired[0] = {boot::port_wiring::kind::SIM, sim_options};
  wired[1] = {boot::port_wiring::kind::NONE, ""};
  return std::nullopt;
}

// The command in-process on the virtual clock: its time in seconds, or a
// negative value when it failed.
double run_virtual(const std::vector<std::string>& args, const std::string& dest) {
  test_support::fresh_program();
  sim_options = "type=2764,pace=line,dest=" + dest;
  std::vector<const char*> argv = {"qx3", "--quiet"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  const platform::micros t0 = platform::now_us();
  const int code = qx3_main(static_cast<int>(argv.size()), argv.data(), wire_simulator);
  const double seconds = static_cast<double>(platform::now_us() - t0) / 1e6;
  test_support::fresh_program();
  return code == 0 ? seconds : -1;
}

// What the protocol's pacing adds to an echoed phase beyond its bytes' own
// time: qx3 sends the configuration texts once per call, each byte followed
// by its pause, within which the echo comes back. The pause after the last
// byte runs into the silence before the next command, which no phase counts.
double configuration_pauses_seconds() {
  std::size_t bytes = 0;
  for (const char* text : CONFIG_TEXTS) bytes += std::strlen(text);
  return static_cast<double>(bytes - 1) * (SLOW_BYTE_PAUSE_MS / 1000.0 - 2 * bench::LINE_BYTE_SECONDS);
}

// A stretch shorter than this, or with fewer bytes, carries too little CPU
// time for a ratio of its own.
constexpr double PAIRED_STRETCH_S = 0.25;
constexpr unsigned long PAIRED_STRETCH_BYTES = 64;

// The medians over the rounds of one phase's figures, and its CPU paired
// with the floor's stretch by stretch.
struct phase_rows {
  std::vector<double> share, floor_shares, ratio, paired, wakes, clocks, allocs, calls, calls_floor, wire, idle;
  bool measured = true;

  // floor_samples: the CPU of the floor that ran beside the program; floor:
  // that floor's whole run, for its counts per byte.
  void add(const bench::phased_run& run, const std::vector<bench::cpu_sample>& floor_samples, const phase& floor,
           bool streamed) {
    const phase& p = streamed ? run.streamed : run.echoed;
    double wall = 0, floor_cpu = 0;
    for (const bench::stretch& s : run.stretches) {
      if (s.streamed != streamed) continue;
      const double floor_share = bench::share_over(floor_samples, s);
      wall += s.end - s.start;
      floor_cpu += floor_share * (s.end - s.start) / 100.0;
      if (s.end - s.start >= PAIRED_STRETCH_S && s.in >= PAIRED_STRETCH_BYTES && floor_share > 0)
        paired.push_back(100.0 * s.cpu / (s.end - s.start) / floor_share);
    }
    const double floor_share = wall > 0 ? 100.0 * floor_cpu / wall : 0;
    measured = measured && p.in > 0 && floor.in > 0 && floor_share > 0;
    if (!measured) return;
    share.push_back(p.share());
    floor_shares.push_back(floor_share);
    ratio.push_back(p.share() / floor_share);
    wakes.push_back(p.per_byte(static_cast<double>(p.wakes)));
    clocks.push_back(p.per_byte(static_cast<double>(p.clocks)));
    allocs.push_back(p.per_byte(static_cast<double>(p.allocs)));
    calls.push_back(p.per_byte(static_cast<double>(p.calls)));
    calls_floor.push_back(floor.per_byte(static_cast<double>(floor.calls)));
    wire.push_back(p.wall / p.wire_seconds(streamed, streamed ? 0 : configuration_pauses_seconds()));
  }

  bool report(const std::string& name, bool streamed) const {
    char value[128];
    auto median = [](const std::vector<double>& v) { return bench::median(v); };
    auto verdict = [&](const std::string& metric, double v, const char* format, const char* goal, bool ok) {
      std::snprintf(value, sizeof value, format, v);
      row(name + ", " + metric, measured ? value : "not measured", goal, measured && ok);
      return measured && ok;
    };
    const double floor_goal = streamed ? 1.5 : 1.15;
    bool ok = true;
    char with_share[160];
    std::snprintf(with_share, sizeof with_share, "CPU %.2f %% of wall (its floor beside it %.2f %%), / its floor",
                  median(share), median(floor_shares));
    // The median of the stretches paired one by one, then the rounds'.
    char ratio_format[128];
    std::snprintf(ratio_format, sizeof ratio_format, "%%.2f (%zu stretches; rounds %.2f to %.2f, median %.2f)",
                  paired.size(), ratio.empty() ? 0 : *std::min_element(ratio.begin(), ratio.end()),
                  ratio.empty() ? 0 : *std::max_element(ratio.begin(), ratio.end()), median(ratio));
    const bool paired_enough = paired.size() >= 3;
    ok = verdict(with_share, median(paired), ratio_format,
                 streamed ? "<= 1.5 x the 8 ms stream floor" : "<= 1.15 x the echo floor",
                 paired_enough && median(paired) <= floor_goal) &&
         ok;
    ok = verdict("wake-ups per byte", median(wakes), "%.3f", streamed ? "<= 0.2" : "<= 1.1",
                 median(wakes) <= (streamed ? 0.2 : 1.1)) && ok;
    ok = verdict("clock reads per byte", median(clocks), "%.3f", "<= 2", median(clocks) <= 2) && ok;
    ok = verdict("allocations per byte", median(allocs), "%.4f", "<= 0.05", median(allocs) <= 0.05) && ok;
    char goal[64];
    std::snprintf(goal, sizeof goal, "<= the floor's %.3f + 0.1", median(calls_floor));
    ok = verdict("system calls per byte", median(calls), "%.3f", goal, median(calls) <= median(calls_floor) + 0.1) && ok;
    ok = verdict("real / wire time", median(wire), "%.4f", "<= 1.02", median(wire) <= 1.02) && ok;
    return ok;
  }
};

void floor_rows(const char* name, const std::vector<phase>& runs) {
  std::vector<double> share, wakes, calls;
  for (const phase& p : runs) {
    share.push_back(p.share());
    wakes.push_back(p.per_byte(static_cast<double>(p.wakes)));
    calls.push_back(p.per_byte(static_cast<double>(p.calls)));
  }
  char value[128];
  std::snprintf(value, sizeof value, "CPU %.2f %%, %.3f wake-ups and %.3f system calls per byte", bench::median(share),
                bench::median(wakes), bench::median(calls));
  bench::reference_row(name, value);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path build = argc > 1 ? fs::path(argv[1]) : bench::build_folder();
  const fs::path bin = build / "bin";
  test_support::scratch_folder dir("bench-qx3-");
  const std::string image = (dir.path() / "image.hex").string();
  std::vector<std::uint8_t> bytes(CHIP_BYTES);
  for (int i = 0; i < CHIP_BYTES; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  if (!(std::ofstream(image, std::ios::binary) << image_text(image_format::INTEL_HEX, image, bytes.data(), bytes.size())))
    return 1;

  const std::string virtual_dest = (dir.path() / "virtual.bin").string();
  const double program_virtual = run_virtual({"program", image}, virtual_dest);
  const double read_virtual = run_virtual({"read", "dest", (dir.path() / "v.bin").string()}, virtual_dest);

  bench::phase_runner runner(build, dir.path());
  std::vector<phase> echo_floor, stream_floor, batched_floor;
  phase_rows program_write, program_verify, reading;
  std::vector<double> program_real, read_real, fixed;
  bool ran = program_virtual > 0 && read_virtual > 0;
  for (int round = 0; ran && round < ROUNDS; ++round) {
    bench::qx3sim_child sim({"type=2764", "pace=line"}, bin / "qx3sim");
    bench::qx3sim_child echo_sim({"type=2764", "pace=line"}, bin / "qx3sim");
    bench::qx3sim_child stream_sim({"type=2764", "pace=line"}, bin / "qx3sim");
    if (sim.path.rfind("/dev/", 0) != 0 || echo_sim.path.rfind("/dev/", 0) != 0 ||
        stream_sim.path.rfind("/dev/", 0) != 0) {
      std::fprintf(stderr, "bench_qx3: qx3sim did not start\n");
      ran = false;
      break;
    }
    const std::string count = std::to_string(CHIP_BYTES);
    const auto each = runner.floor("stream", sim.path, count);
    bench::floor_beside echo_beside = runner.start_floor("echo", echo_sim.path, std::to_string(ECHO_FLOOR_BYTES), "echo");
    bench::floor_beside batched_beside = runner.start_floor("batched", stream_sim.path, count, "batched");
    const auto program = runner.qx3(sim.path, {"program", image}, {&echo_beside, &batched_beside});
    const auto read = runner.qx3(sim.path, {"read", "dest", (dir.path() / "r.bin").string()}, {&echo_beside, &batched_beside});
    const auto echo = runner.stop(echo_beside);
    const auto batched = runner.stop(batched_beside);
    ran = echo && each && batched && program && read;
    if (!ran) break;
    echo_floor.push_back(echo->echoed);
    stream_floor.push_back(each->streamed);
    batched_floor.push_back(batched->streamed);
    program_write.add(*program, echo_beside.samples, echo->echoed, false);
    program_verify.add(*program, batched_beside.samples, batched->streamed, true);
    reading.add(*read, batched_beside.samples, batched->streamed, true);
    program_real.push_back(program->seconds);
    read_real.push_back(read->seconds);
    fixed.push_back(read->idle);
  }
  if (!ran) {
    row("qx3 on qx3sim", "not measured", "runs", false);
    return 1;
  }
  floor_rows("echo floor on qx3sim beside qx3 (write a byte, epoll, read its echo)", echo_floor);
  floor_rows("stream floor on qx3sim, woken for every byte", stream_floor);
  floor_rows("stream floor on qx3sim beside qx3, woken once per 8 ms", batched_floor);
  bool ok = program_write.report("qx3 program of a 2764 on qx3sim, echoed write", false);
  ok = program_verify.report("qx3 program of a 2764 on qx3sim, streamed verify", true) && ok;
  ok = reading.report("qx3 read of a 2764 on qx3sim, streamed", true) && ok;

  char value[96];
  std::snprintf(value, sizeof value, "%.3f s", bench::median(fixed));
  bench::reference_row("qx3 read on qx3sim, fixed cost per call (the protocol's pauses)", value);
  // qx3sim paces like the in-process module: faster would mean it carries
  // more than a line does.
  auto whole = [&](const char* name, const std::vector<double>& real, double virtual_seconds) {
    const double ratio = bench::median(real) / virtual_seconds;
    std::snprintf(value, sizeof value, "%.4f (%.3f s / %.3f s)", ratio, bench::median(real), virtual_seconds);
    const bool ok = ratio >= 0.98 && ratio <= 1.02;
    row(std::string("qx3 ") + name + " of a 2764 on qx3sim, real / virtual time", value, "0.98 to 1.02", ok);
    return ok;
  };
  ok = whole("program", program_real, program_virtual) && ok;
  ok = whole("read", read_real, read_virtual) && ok;
  return ok ? 0 : 1;
}
