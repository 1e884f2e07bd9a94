// Programs run under the phase counter (phase_counts.cpp, preloaded): the
// figures of their echoed and streamed phases on the line.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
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
  // after the other (an echoed byte is sent, then answered).
  double wire_seconds(bool streamed) const {
    return LINE_BYTE_SECONDS * static_cast<double>(streamed ? in : in + out);
  }
};

struct phased_run {
  phase echoed, streamed;
  double idle = 0;     // silences on the line: pauses, the module at work
  double seconds = 0;  // the whole run
};

class phase_runner {
 public:
  phase_runner(const std::filesystem::path& build, const std::filesystem::path& scratch)
      : build_(build), counts_((scratch / "phase_counts").string()) {}

  std::optional<phased_run> floor(const std::string& mode, const std::string& tty, const std::string& count) const {
    return run({(build_ / "bench" / "floor_loop").string(), mode, tty, count}, tty);
  }

  std::optional<phased_run> qx3(const std::string& tty, const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {(build_ / "bin" / "qx3").string(), "--port", tty, "--quiet"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, tty);
  }

 private:
  std::optional<phased_run> run(const std::vector<std::string>& args, const std::string& tty) const {
    std::filesystem::remove(counts_);
    const std::string preload = (build_ / "bench" / "libphase_counts.so").string();
    const double t0 = wall_seconds();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      setenv("LD_PRELOAD", preload.c_str(), 1);
      setenv("PHASE_COUNTS_FILE", counts_.c_str(), 1);
      setenv("PHASE_COUNTS_LINE", tty.c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s failed\n", args[0].c_str());
      return std::nullopt;
    }
    phased_run r;
    r.seconds = wall_seconds() - t0;
    std::ifstream in(counts_);
    std::string kind;
    while (in >> kind) {
      if (kind == "idle") {
        in >> r.idle;
        continue;
      }
      phase& p = kind == "streamed" ? r.streamed : r.echoed;
      in >> p.wall >> p.cpu >> p.wakes >> p.in >> p.out >> p.clocks >> p.allocs >> p.calls;
    }
    return r;
  }

  std::filesystem::path build_;
  std::string counts_;
};

}  // namespace bench
