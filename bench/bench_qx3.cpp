// qx3 programming and reading a 27256 at line pace: the built qx3 against
// the built qx3sim on a pseudo-terminal, on the real clock, beside the same
// command run in-process against the simulated module on the virtual clock,
// whose time is the protocol's own minimum (the line, the mandated pauses,
// the module's processing). The real run should take no longer than that,
// and leave the CPU idle while it waits.
//
// Usage: bench_qx3 [BUILD_DIR]; BUILD_DIR holds bin/qx3 and bin/qx3sim and
// defaults to the folder above this program.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/counting_line.h"
#include "cli/image_files.h"
#include "cli/qx3_main.h"
#include "cli/qx3_state.h"
#include "platform/clock.h"
#include "platform/serial_line.h"
#include "simulator/sim_line.h"
#include "tests/support/fresh_program.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using bench::row;
using bench::wall_seconds;

constexpr int CHIP_BYTES = 32768;

using bench::counting_line;

std::string sim_options;

std::optional<std::string> wire_simulator(const std::optional<std::string>&, std::array<boot::port_wiring, 2>& wired) {
  std::unique_ptr<platform::serial_line> line;
  if (auto error = sim::make_line(sim_options, line)) return error;
  platform::wire_port(1, std::make_unique<counting_line>(std::move(line)));
  wired[0] = {boot::port_wiring::kind::SIM, sim_options};
  wired[1] = {boot::port_wiring::kind::NONE, ""};
  return std::nullopt;
}

struct virtual_run {
  int code = -1;
  double seconds = 0;
  std::uint64_t received = 0;
};

virtual_run run_virtual(const std::vector<std::string>& args, const std::string& dest) {
  test_support::fresh_program();
  sim_options = "type=27256,pace=line,dest=" + dest;
  counting_line::received = 0;
  std::vector<const char*> argv = {"qx3", "--quiet"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  const platform::micros t0 = platform::now_us();
  virtual_run r;
  r.code = qx3_main(static_cast<int>(argv.size()), argv.data(), wire_simulator);
  r.seconds = static_cast<double>(platform::now_us() - t0) / 1e6;
  r.received = counting_line::received;
  test_support::fresh_program();
  return r;
}

// A child with its output on /dev/null (or, for qx3sim, a pipe).
pid_t spawn(const std::vector<std::string>& args, int* out_pipe) {
  int fds[2] = {-1, -1};
  if (out_pipe && pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out_pipe ? fds[1] : null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (out_pipe) {
    close(fds[1]);
    *out_pipe = fds[0];
  }
  return pid;
}

struct real_run {
  int code = -1;
  double seconds = 0;
  double cpu = 0;
  long wakeups = 0;  // voluntary context switches
};

real_run run_real(const fs::path& bin, const std::string& port, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {(bin / "qx3").string(), "--port", port, "--quiet"};
  argv.insert(argv.end(), args.begin(), args.end());
  const double t0 = wall_seconds();
  const pid_t pid = spawn(argv, nullptr);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  real_run r;
  r.seconds = wall_seconds() - t0;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  r.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  r.wakeups = usage.ru_nvcsw;
  return r;
}

bool report(const char* name, const virtual_run& v, const real_run& r) {
  const bool same_end = v.code == 0 && r.code == 0;
  const double ratio = v.seconds > 0 ? r.seconds / v.seconds : 0;
  char value[96];
  std::snprintf(value, sizeof value, "%.4f (%.3f s / %.3f s)", ratio, r.seconds, v.seconds);
  const bool ratio_ok = same_end && ratio <= 1.02;
  row(std::string("qx3 ") + name + " of a 27256 on qx3sim, real / virtual time", value, "<= 1.02", ratio_ok);

  const double share = r.seconds > 0 ? 100.0 * r.cpu / r.seconds : 0;
  std::snprintf(value, sizeof value, "%.2f %% of %.3f s", share, r.seconds);
  const bool cpu_ok = same_end && share <= 1.0;
  row(std::string("qx3 ") + name + " CPU", value, "<= 1 % of wall", cpu_ok);

  const double per_byte = v.received ? static_cast<double>(r.wakeups) / static_cast<double>(v.received) : 0;
  std::snprintf(value, sizeof value, "%.2f (%ld for %llu bytes)", per_byte, r.wakeups,
                static_cast<unsigned long long>(v.received));
  const bool wakeups_ok = same_end && per_byte <= 1.1;
  row(std::string("qx3 ") + name + " wake-ups per byte received", value, "<= 1.1", wakeups_ok);
  return ratio_ok && cpu_ok && wakeups_ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code error;
  const fs::path build = argc > 1 ? fs::path(argv[1])
                                  : fs::read_symlink("/proc/self/exe", error).parent_path().parent_path();
  const fs::path bin = build / "bin";
  test_support::scratch_folder dir("bench-qx3-");
  const std::string image = (dir.path() / "image.hex").string();
  std::vector<std::uint8_t> bytes(CHIP_BYTES);
  for (int i = 0; i < CHIP_BYTES; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  if (!(std::ofstream(image, std::ios::binary) << image_text(image_format::INTEL_HEX, image, bytes.data(), bytes.size())))
    return 1;

  const std::string virtual_dest = (dir.path() / "virtual.bin").string();
  const virtual_run program_virtual = run_virtual({"program", image}, virtual_dest);
  const virtual_run read_virtual = run_virtual({"read", "dest", (dir.path() / "v.bin").string()}, virtual_dest);

  int sim_out = -1;
  const pid_t sim = spawn({(bin / "qx3sim").string(), "type=27256", "pace=line",
                           "dest=" + (dir.path() / "real.bin").string()},
                          &sim_out);
  char path[128] = {};
  FILE* from_sim = fdopen(sim_out, "r");
  const bool started = sim > 0 && from_sim && std::fgets(path, sizeof path, from_sim);
  std::string port = path;
  while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
  bool ok = started && port.rfind("/dev/", 0) == 0;
  if (ok) {
    const real_run program_real = run_real(bin, port, {"program", image});
    const real_run read_real = run_real(bin, port, {"read", "dest", (dir.path() / "r.bin").string()});
    ok = report("program", program_virtual, program_real);
    ok = report("read", read_virtual, read_real) && ok;
  } else {
    std::fprintf(stderr, "bench_qx3: qx3sim did not start\n");
  }
  if (sim > 0) {
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
  }
  if (from_sim) std::fclose(from_sim);
  return ok ? 0 : 1;
}
