// A program whose waits all end early (a byte for every wait) still shows
// its screen: the terminal is flushed at least every 20 ms while it waits.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/scheduler.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// Everything the child writes to its terminal until it ends.
std::string output_of(int master, pid_t child) {
  std::string out;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return out;
}

TEST(wait_flush_test, text_written_during_waits_that_end_early_reaches_the_terminal) {
  int master = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    use_real_clock();
    if (!take_terminal()) _exit(99);
    const auto start = std::chrono::steady_clock::now();
    write_text("FLUX-DE-OCTETS");
    // 100 ms of waits, each ended at once by an event already due.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100)) {
      schedule_at(now_us(), [] {});
      wait_until(now_us() + 1'000'000, true);
    }
    // Gone without giving the terminal back, so that only what the waits
    // flushed is there.
    _exit(0);
  }
  ASSERT_GT(child, 0);
  std::string out = output_of(master, child);
  close(master);
  EXPECT_NE(out.find("FLUX-DE-OCTETS"), std::string::npos);
}

}  // namespace
}  // namespace platform
