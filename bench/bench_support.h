// What the benchmarks share: the clocks they measure with and the table row
// they print.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

inline double wall_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// User and system time of the calling thread so far: the program's, which
// a benchmark's sampling thread does not add to.
inline double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Voluntary context switches of the calling thread so far: each is a sleep
// the program woke from.
inline long wake_ups() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

// The middle value of runs, so that one run disturbed by other work on the
// machine does not decide a verdict.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The build folder: the one above this program's own folder; empty when
// the program cannot find itself.
inline std::filesystem::path build_folder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path().parent_path();
}

// One row of the table that `make bench` prints.
inline void row(const std::string& metric, const char* value, const char* goal, bool ok) {
  std::printf("| %s | %s | %s | %s |\n", metric.c_str(), value, goal, ok ? "yes" : "NO");
}

// A row that measures the host, not the program: no goal, no verdict.
inline void reference_row(const std::string& metric, const char* value) {
  std::printf("| %s | %s | (host reference) | - |\n", metric.c_str(), value);
}

}  // namespace bench
