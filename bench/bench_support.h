// What the benchmarks share: the clocks they measure with and the table row
// they print.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace bench {

inline double wall_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// User and system time of this process so far.
inline double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One row of the table that `make bench` prints.
inline void row(const std::string& metric, const char* value, const char* goal, bool ok) {
  std::printf("| %s | %s | %s | %s |\n", metric.c_str(), value, goal, ok ? "yes" : "NO");
}

}  // namespace bench
