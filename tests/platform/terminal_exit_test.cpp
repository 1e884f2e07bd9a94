// The terminal is given back on every way out: a child process takes a
// pseudo-terminal as its terminal and leaves in each way a program can.
#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "platform/machine.h"
#include "platform/terminal.h"

namespace platform {
namespace {

enum class way_out { RELEASE, EXIT_1, EXIT_PROGRAM, SIGTERM_, SIGHUP_, SIGINT_, UNCAUGHT };

struct outcome {
  std::string output;
  int status = 0;
  tcflag_t local_modes = 0;  // of the pseudo-terminal once the child is gone
};

outcome run_child(way_out how) {
  outcome result;
  int master = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    if (!take_terminal()) _exit(99);
    switch (how) {
      case way_out::RELEASE:
        release_terminal();
        _exit(0);
      case way_out::EXIT_1:
        std::exit(1);
      case way_out::EXIT_PROGRAM:
        exit_program(3);
      case way_out::SIGTERM_:
        kill(getpid(), SIGTERM);
        break;
      case way_out::SIGHUP_:
        kill(getpid(), SIGHUP);
        break;
      case way_out::SIGINT_:
        kill(getpid(), SIGINT);
        break;
      case way_out::UNCAUGHT:
        // What an exception that nothing catches ends in.
        std::terminate();
    }
    _exit(98);
  }
  if (child < 0) return result;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  waitpid(child, &result.status, 0);
  termios modes{};
  if (tcgetattr(master, &modes) == 0) result.local_modes = modes.c_lflag;
  close(master);
  return result;
}

TEST(terminal_exit_test, every_way_out_restores_the_screen_and_the_modes) {
  struct row {
    const char* name;
    way_out how;
    int exit_code;  // -1: killed by signal
    int signal;
  } rows[] = {
      {"release", way_out::RELEASE, 0, 0},
      {"exit(1)", way_out::EXIT_1, 1, 0},
      {"exit_program", way_out::EXIT_PROGRAM, 3, 0},
      {"SIGTERM", way_out::SIGTERM_, -1, SIGTERM},
      {"SIGHUP", way_out::SIGHUP_, -1, SIGHUP},
      {"SIGINT", way_out::SIGINT_, -1, SIGINT},
      {"uncaught exception", way_out::UNCAUGHT, -1, SIGABRT},
  };
  const std::string take = "\x1b[?1049h";
  const std::string restore = "\x1b[0m\x1b[H\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
  for (const row& r : rows) {
    outcome result = run_child(r.how);
    if (r.exit_code >= 0) {
      ASSERT_TRUE(WIFEXITED(result.status)) << r.name;
      EXPECT_EQ(WEXITSTATUS(result.status), r.exit_code) << r.name;
    } else {
      ASSERT_TRUE(WIFSIGNALED(result.status)) << r.name;
      EXPECT_EQ(WTERMSIG(result.status), r.signal) << r.name;
    }
    std::size_t taken = result.output.find(take);
    ASSERT_NE(taken, std::string::npos) << r.name;
    std::size_t restored = result.output.find(restore, taken);
    ASSERT_NE(restored, std::string::npos) << r.name;
    EXPECT_EQ(result.local_modes & (ICANON | ECHO), tcflag_t{ICANON | ECHO}) << r.name;
    // Restored once: nothing is drawn after the terminal is given back.
    EXPECT_EQ(result.output.find("\x1b[", restored + restore.size()), std::string::npos) << r.name;
  }
}

}  // namespace
}  // namespace platform
