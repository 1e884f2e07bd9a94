// Programs run under the phase counter (phase_counts.cpp, preloaded): the
// figures of their echoed and streamed phases on the line.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace bench {

// A byte on the line at 9600 bit/s, 10 bits.
constexpr double LINE_BYTE_SECONDS = 10.0 / 9600.0;

struct phase {
  double wall = 0, cpu = 0;
  long wakes = 0;
  unsigned long in = 0, out = 0, clocks = 0, allocs = 0, calls = 0;

  double share() const { return wall > 0 ? 100.0 * cpu / wall : 0; }
  // Per byte received: each echoed byte is answered by one.
  double per_byte(double count) const { return in > 0 ? count / static_cast<double>(in) : 0; }
  // The wire's own time for the phase: every byte each way at 10 bits, one
  // after the other (an echoed byte is sent, then answered), and the
  // pauses the protocol requires between its bytes.
  double wire_seconds(bool streamed, double protocol_pauses = 0) const {
    return LINE_BYTE_SECONDS * static_cast<double>(streamed ? in : in + out) + protocol_pauses;
  }
};

// A stretch of one phase (at most about a second) on the host's monotonic
// clock, with the program's CPU time and the bytes it received in it.
struct stretch {
  bool streamed;
  double start, end, cpu;
  unsigned long in;
};

struct phased_run {
  phase echoed, streamed;
  double idle = 0;     // silences on the line: pauses, the module at work
  double seconds = 0;  // the whole run
  std::vector<stretch> stretches;
};

// A process's CPU time at a moment of the monotonic clock.
struct cpu_sample {
  double wall, cpu;
};

// The CPU time the samples give at t, by linear interpolation; negative
// outside them.
inline double cpu_at(const std::vector<cpu_sample>& samples, double t) {
  auto after = std::lower_bound(samples.begin(), samples.end(), t,
                                [](const cpu_sample& s, double when) { return s.wall < when; });
  if (after == samples.begin() || after == samples.end()) return -1.0;
  const cpu_sample& before = *(after - 1);
  return before.cpu + (after->cpu - before.cpu) * (t - before.wall) / (after->wall - before.wall);
}

// The CPU share in % that the samples give over one stretch, or 0: a floor
// run beside a program, read over the program's own stretch, so that both
// meet the same moments of the host's load.
inline double share_over(const std::vector<cpu_sample>& samples, const stretch& s) {
  const double from = cpu_at(samples, s.start), to = cpu_at(samples, s.end);
  return from < 0 || to < 0 || s.end <= s.start ? 0 : 100.0 * (to - from) / (s.end - s.start);
}

// The CPU time a process has had, from the kernel's count in ns.
inline double process_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = -1;
  in >> ns;
  return ns / 1e9;
}

// A floor started beside a program: it runs until stopped, and its CPU
// time is sampled while the program runs.
struct floor_beside {
  pid_t pid = -1;
  std::string counts;
  std::vector<cpu_sample> samples;
};

class phase_runner {
 public:
  phase_runner(const std::filesystem::path& build, const std::filesystem::path& scratch)
      : build_(build), counts_((scratch / "phase_counts").string()) {}

  std::optional<phased_run> floor(const std::string& mode, const std::string& tty, const std::string& count) const {
    return run({(build_ / "bench" / "floor_loop").string(), mode, tty, count}, tty);
  }

  // qx3 with the args; the floors beside it, if any, are sampled while it
  // runs.
  std::optional<phased_run> qx3(const std::string& tty, const std::vector<std::string>& args,
                                std::vector<floor_beside*> beside = {}) const {
    std::vector<std::string> argv = {(build_ / "bin" / "qx3").string(), "--port", tty, "--quiet"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, tty, std::move(beside));
  }

  // A floor that runs from now until stop(), beside the programs that run
  // meanwhile.
  floor_beside start_floor(const std::string& mode, const std::string& tty, const std::string& count,
                           const std::string& name) const {
    floor_beside f;
    f.counts = counts_ + "." + name;
    f.pid = spawn({(build_ / "bench" / "floor_loop").string(), mode, tty, count, "until-stopped"}, tty, f.counts);
    return f;
  }

  static std::optional<phased_run> stop(floor_beside& f) {
    if (f.pid <= 0) return std::nullopt;
    kill(f.pid, SIGTERM);
    int status = 0;
    const bool ok = waitpid(f.pid, &status, 0) == f.pid && ended_well(status);
    f.pid = -1;
    if (!ok) {
      std::fprintf(stderr, "floor_loop failed\n");
      return std::nullopt;
    }
    return collect(f.counts);
  }

 private:
  // Forks the program under the phase counter, writing to counts.
  pid_t spawn(const std::vector<std::string>& args, const std::string& tty, const std::string& counts) const {
    std::filesystem::remove(counts);
    const std::string preload = (build_ / "bench" / "libphase_counts.so").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      setenv("LD_PRELOAD", preload.c_str(), 1);
      setenv("PHASE_COUNTS_FILE", counts.c_str(), 1);
      setenv("PHASE_COUNTS_LINE", tty.c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }

  static bool ended_well(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

  static phased_run collect(const std::string& counts) {
    phased_run r;
    std::ifstream in(counts);
    std::string kind;
    while (in >> kind) {
      if (kind == "idle") {
        in >> r.idle;
        continue;
      }
      if (kind == "stretch") {
        stretch s{};
        in >> kind >> s.start >> s.end >> s.cpu >> s.in;
        s.streamed = kind == "streamed";
        r.stretches.push_back(s);
        continue;
      }
      phase& p = kind == "streamed" ? r.streamed : r.echoed;
      in >> p.wall >> p.cpu >> p.wakes >> p.in >> p.out >> p.clocks >> p.allocs >> p.calls;
    }
    return r;
  }

  std::optional<phased_run> run(const std::vector<std::string>& args, const std::string& tty,
                                std::vector<floor_beside*> beside = {}) const {
    const double t0 = wall_seconds();
    const pid_t pid = spawn(args, tty, counts_);
    int status = 0;
    bool waited = false;
    // The floors beside are sampled every 10 ms until the program ends.
    while (pid > 0) {
      for (floor_beside* f : beside) f->samples.push_back({wall_seconds(), process_cpu_seconds(f->pid)});
      const pid_t done = waitpid(pid, &status, beside.empty() ? 0 : WNOHANG);
      waited = done == pid;
      if (done != 0) break;
      const timespec tick{0, 10'000'000};
      nanosleep(&tick, nullptr);
    }
    for (floor_beside* f : beside) f->samples.push_back({wall_seconds(), process_cpu_seconds(f->pid)});
    if (!waited || !ended_well(status)) {
      std::fprintf(stderr, "%s failed\n", args[0].c_str());
      return std::nullopt;
    }
    phased_run r = collect(counts_);
    r.seconds = wall_seconds() - t0;
    return r;
  }

  std::filesystem::path build_;
  std::string counts_;
};

}  // namespace bench
