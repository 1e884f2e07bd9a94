// A program whose waits all end early (a byte for every wait) still shows
// its screen: the terminal is flushed at least every 20 ms while it waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/scheduler.h"
#include "platform/terminal.h"
#include "tests/support/terminal_child.h"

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
  pid_t child = test_support::fork_on_terminal(master);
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

// A wait whose flush of the screen lasts past its deadline (a terminal held
// by XOFF, a starved machine) ends once the flush is done, instead of
// sleeping until some byte comes.
TEST(wait_flush_test, a_wait_whose_flush_outlasts_its_deadline_ends) {
  int go[2];
  int ready[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(ready), 0);
  int master = -1;
  pid_t child = test_support::fork_on_terminal(master);
  if (child == 0) {
    use_real_clock();
    if (!take_terminal()) _exit(99);
    write_text("EN ATTENTE");
    char byte = 0;
    if (write(ready[1], "r", 1) != 1 || read(go[0], &byte, 1) != 1) _exit(98);
    pause_ms(10);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  // The child's terminal is stopped before it pauses, so the pause's flush
  // blocks; it is started again once the pause's 10 ms are long past.
  ASSERT_EQ(tcflow(slave, TCOOFF), 0);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  usleep(100'000);
  ASSERT_EQ(tcflow(slave, TCOON), 0);
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    char buffer[4096];
    if (poll(&p, 1, 50) > 0 && read(master, buffer, sizeof buffer) < 0) usleep(10'000);
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  for (int fd : {slave, master, go[0], go[1], ready[0], ready[1]}) close(fd);
  ASSERT_TRUE(ended) << "the pause never ended";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace platform
