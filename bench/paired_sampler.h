// The CPU of the thread that makes it and of a process beside it (a floor),
// sampled together every 10 ms from a thread of its own: stretch by
// stretch, the two met the same moments of the host's load. The sampling
// thread's own CPU counts for neither.
#pragma once

#include <pthread.h>
#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/phase_report.h"

namespace bench {

class paired_sampler {
 public:
  explicit paired_sampler(pid_t beside) : beside_(beside) {
    pthread_getcpuclockid(pthread_self(), &own_clock_);
    thread_ = std::thread([this] { run(); });
  }
  ~paired_sampler() { stop(); }
  paired_sampler(const paired_sampler&) = delete;
  paired_sampler& operator=(const paired_sampler&) = delete;

  // Ends the sampling. For each stretch of at least `stretch_s` seconds,
  // the thread's CPU time over the process's.
  std::vector<double> ratios(double stretch_s) {
    stop();
    std::vector<double> out;
    std::size_t from = 0;
    for (std::size_t i = 1; i < samples_.size(); ++i) {
      if (samples_[i].wall - samples_[from].wall < stretch_s) continue;
      const double beside = samples_[i].beside - samples_[from].beside;
      if (beside > 0) out.push_back((samples_[i].own - samples_[from].own) / beside);
      from = i;
    }
    return out;
  }

 private:
  struct sample {
    double wall, own, beside;
  };

  void stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    thread_.join();
  }

  void run() {
    while (!stopping_) {
      timespec own{};
      clock_gettime(own_clock_, &own);
      samples_.push_back({wall_seconds(), static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_nsec) / 1e9,
                          process_cpu_seconds(beside_)});
      const timespec tick{0, 10'000'000};
      nanosleep(&tick, nullptr);
    }
  }

  pid_t beside_;
  clockid_t own_clock_{};
  std::atomic<bool> stopping_{false};
  std::vector<sample> samples_;
  std::thread thread_;
};

}  // namespace bench
