// A stop gives the terminal back and a continue takes it again; a terminal
// that is gone ends the program as a hang-up does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/terminal.h"
#include "tests/support/terminal_child.h"

namespace platform {
namespace {

using std::chrono::steady_clock;

const std::string TAKE = "\x1b[?1049h";
const std::string RESTORE = "\x1b[0m\x1b[H\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr auto DEADLINE = std::chrono::seconds(20);
constexpr tcflag_t COOKED = ICANON | ECHO | ISIG | IEXTEN;

// The program: a screen with a word on it, redrawn while it waits.
[[noreturn]] void run_program() {
  int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
  if (!take_terminal()) _exit(99);
  use_real_clock();
  write_text("RUNNING");
  for (int i = 0; i < 300; ++i) wait_until(now_us() + 100'000, true);
  _exit(98);
}

// Reads the terminal into output until needle shows after from.
bool read_until(int master, std::string& output, const std::string& needle, std::size_t from = 0) {
  auto end = steady_clock::now() + DEADLINE;
  while (output.find(needle, from) == std::string::npos) {
    if (steady_clock::now() > end) return false;
    pollfd in{master, POLLIN, 0};
    if (poll(&in, 1, 100) != 1) continue;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

tcflag_t local_modes(int master) {
  termios modes{};
  tcgetattr(master, &modes);
  return modes.c_lflag;
}

bool stopped(pid_t pid) {
  auto end = steady_clock::now() + DEADLINE;
  while (steady_clock::now() < end) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t name_end = line.rfind(')');
    if (name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'T') return true;
    usleep(10'000);
  }
  return false;
}

// Ends a child left behind by a failed check, stopped or not.
struct reaper {
  pid_t pid;
  ~reaper() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

// The program as a job of a session leader, in the foreground, as a shell
// runs it: its process group is not orphaned, so a stop signal stops it.
struct job {
  pid_t leader = -1;
  pid_t program = -1;
  int master = -1;
};

job start_job() {
  job started;
  int report[2];
  if (pipe(report) != 0) return started;
  started.leader = test_support::fork_on_terminal(started.master);
  if (started.leader == 0) {
    close(report[0]);
    signal(SIGTTOU, SIG_IGN);
    pid_t program = fork();
    if (program == 0) {
      setpgid(0, 0);
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
      run_program();
    }
    setpgid(program, program);
    tcsetpgrp(STDIN_FILENO, program);
    (void)!write(report[1], &program, sizeof program);
    int status = 0;
    waitpid(program, &status, 0);
    _exit(0);
  }
  close(report[1]);
  if (read(report[0], &started.program, sizeof started.program) != sizeof started.program) started.program = -1;
  close(report[0]);
  return started;
}

TEST(terminal_job_control_test, a_stop_gives_the_terminal_back_and_a_continue_takes_it_and_redraws) {
  job j = start_job();
  ASSERT_GT(j.program, 0);
  // The leader ends with its job.
  struct job_reaper {
    job& j;
    ~job_reaper() {
      if (j.program > 0) kill(j.program, SIGKILL);
      reaper{j.leader};
    }
  } left_behind{j};
  std::string output;
  ASSERT_TRUE(read_until(j.master, output, "RUNNING"));

  kill(j.program, SIGTSTP);
  EXPECT_TRUE(stopped(j.program));
  std::size_t taken = output.find(TAKE);
  EXPECT_TRUE(read_until(j.master, output, RESTORE, taken));
  EXPECT_EQ(local_modes(j.master) & COOKED, COOKED) << "cooked while stopped";

  std::size_t before_continue = output.size();
  kill(j.program, SIGCONT);
  EXPECT_TRUE(read_until(j.master, output, TAKE, before_continue));
  std::size_t taken_again = output.find(TAKE, before_continue);
  EXPECT_TRUE(read_until(j.master, output, "RUNNING", taken_again)) << "the whole screen is drawn again";
  EXPECT_EQ(local_modes(j.master) & ICANON, 0u) << "raw again";

  kill(j.program, SIGTERM);
  EXPECT_TRUE(read_until(j.master, output, RESTORE, taken_again));
  waitpid(j.leader, nullptr, 0);
  j.program = j.leader = -1;
  close(j.master);
}

TEST(terminal_job_control_test, a_stop_that_no_shell_would_continue_keeps_the_program_running) {
  // A child of the test's own on a new session: its process group is
  // orphaned, and the kernel drops a stop signal sent to it.
  int master = -1;
  pid_t child = test_support::fork_on_terminal(master);
  if (child == 0) run_program();
  reaper left_behind{child};
  std::string output;
  ASSERT_TRUE(read_until(master, output, "RUNNING"));
  kill(child, SIGTSTP);
  std::size_t taken = output.find(TAKE);
  ASSERT_TRUE(read_until(master, output, RESTORE, taken));
  std::size_t given_back = output.find(RESTORE, taken);
  EXPECT_TRUE(read_until(master, output, TAKE, given_back));
  EXPECT_TRUE(read_until(master, output, "RUNNING", given_back));
  EXPECT_EQ(local_modes(master) & ICANON, 0u) << "raw again";
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  left_behind.pid = -1;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  close(master);
}

TEST(terminal_job_control_test, a_terminal_gone_ends_the_program_as_a_hang_up) {
  int master = -1;
  pid_t child = test_support::fork_on_terminal(master);
  if (child == 0) {
    // The hang-up signal the kernel sends is ignored: the read that finds
    // the terminal gone must end the program by itself.
    signal(SIGHUP, SIG_IGN);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    if (!take_terminal()) _exit(99);
    use_real_clock();
    for (;;) read_key();
  }
  reaper left_behind{child};
  std::string output;
  ASSERT_TRUE(read_until(master, output, TAKE));
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  left_behind.pid = -1;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
}

}  // namespace
}  // namespace platform
