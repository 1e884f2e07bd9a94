// A terminal that stops reading holds neither the running program nor any
// way out: a child draws frame after frame into a pseudo-terminal that the
// test never reads, then leaves in each way while it is still full.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/terminal.h"
#include "tests/support/terminal_child.h"

namespace platform {
namespace {

using std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's report of a crash ends the process with an exit code.
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

enum class way_out { EXIT_PROGRAM, SIGTERM_, SIGHUP_, CTRL_C, BAD_ADDRESS };

// Far more frames than a pseudo-terminal holds: each one changes every cell.
constexpr int FRAMES = 200;
// Every way out ends within 2 s; the rest is room for a loaded machine.
constexpr double EXIT_LIMIT_S = 2.0 + 1.0;

void draw_frames() {
  for (int frame = 0; frame < FRAMES; ++frame) {
    move_cursor(1, 1);
    for (int cell = 0; cell < 80 * 24; ++cell) write_char(static_cast<std::uint8_t>('A' + (frame + cell) % 26));
    flush_terminal();
  }
}

// In the child: draws, tells the test it has drawn, then leaves by how (or
// waits to be ended from outside).
[[noreturn]] void child(way_out how, int drawn) {
  int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
  if (!take_terminal()) _exit(99);
  use_real_clock();
  draw_frames();
  (void)!write(drawn, "d", 1);
  if (how == way_out::EXIT_PROGRAM) exit_program(0);
  if (how == way_out::BAD_ADDRESS) {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  }
  for (int i = 0; i < 300; ++i) wait_until(now_us() + 100'000, true);
  _exit(98);
}

bool readable(int fd, int timeout_ms) {
  pollfd in{fd, POLLIN, 0};
  return ::poll(&in, 1, timeout_ms) == 1;
}

// What the pseudo-terminal's reading side holds at most; the child draws
// a hundred times more.
constexpr int LINE_BUFFER_BYTES = 4095;

TEST(terminal_stalled_test, every_way_out_ends_in_time_while_the_terminal_reads_nothing) {
  struct row {
    const char* name;
    way_out how;
    int signal;  // that ends the child; 0 for exit code 0
  } rows[] = {
      {"exit_program", way_out::EXIT_PROGRAM, 0},
      {"SIGTERM", way_out::SIGTERM_, SIGTERM},
      {"SIGHUP", way_out::SIGHUP_, SIGHUP},
      {"Ctrl+C typed", way_out::CTRL_C, SIGINT},
      {"store to a bad address", way_out::BAD_ADDRESS, SIGSEGV},
  };
  for (const row& r : rows) {
    int drawn[2];
    ASSERT_EQ(pipe(drawn), 0);
    int master = -1;
    pid_t pid = test_support::fork_on_terminal(master);
    if (pid == 0) {
      close(drawn[0]);
      child(r.how, drawn[1]);
    }
    close(drawn[1]);
    ASSERT_GT(pid, 0);
    // Drawing never waits for the terminal, however full.
    EXPECT_TRUE(readable(drawn[0], 10'000)) << r.name << ": the child was held while drawing";
    // The kernel hands what was written on to the reading side a moment later.
    int unread = 0;
    for (int wait = 0; wait < 200 && unread < LINE_BUFFER_BYTES; ++wait, usleep(10'000)) ioctl(master, FIONREAD, &unread);
    EXPECT_GE(unread, LINE_BUFFER_BYTES) << r.name << ": the terminal is full";

    auto start = steady_clock::now();
    if (r.how == way_out::SIGTERM_) kill(pid, SIGTERM);
    if (r.how == way_out::SIGHUP_) kill(pid, SIGHUP);
    if (r.how == way_out::CTRL_C) (void)!write(master, "\x03", 1);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::duration<double>(steady_clock::now() - start).count() < 10.0)
      usleep(10'000);
    double taken = std::chrono::duration<double>(steady_clock::now() - start).count();
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_LT(taken, EXIT_LIMIT_S) << r.name;
    if (r.how == way_out::BAD_ADDRESS && SANITIZED) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << r.name << ": status " << status;
    } else if (r.signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.name << ": status " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == r.signal) << r.name << ": status " << status;
    }
    termios modes{};
    ASSERT_EQ(tcgetattr(master, &modes), 0);
    const tcflag_t cooked = ICANON | ECHO | ISIG | IEXTEN;
    EXPECT_EQ(modes.c_lflag & cooked, cooked) << r.name;
    close(master);
    close(drawn[0]);
  }
}

}  // namespace
}  // namespace platform
