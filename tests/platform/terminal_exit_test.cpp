// The terminal is given back on every way out: a child process takes a
// pseudo-terminal as its terminal and leaves in each way a program can.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/machine.h"
#include "platform/pc/tty_line.h"
#include "platform/terminal.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/terminal_child.h"

namespace platform {
namespace {

enum class way_out {
  RELEASE, EXIT_1, EXIT_PROGRAM, SIGTERM_, SIGHUP_, SIGINT_, UNCAUGHT,
  SIGSEGV_, SIGBUS_, SIGFPE_, SIGILL_, SIGABRT_, BAD_ADDRESS, DIVIDE_BY_ZERO, TRAP,
  SEND,  // the row's signal, sent by kill()
  CTRL_C,  // typed at the keyboard once the terminal is taken
};

// A division the sanitizer lets through, so the processor faults.
__attribute__((no_sanitize("integer-divide-by-zero"))) int divide(int dividend, int divisor) {
  return dividend / divisor;
}

void leave(way_out how, int sent) {
  switch (how) {
    case way_out::RELEASE:
      release_terminal();
      std::exit(0);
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
    case way_out::SIGSEGV_:
      kill(getpid(), SIGSEGV);
      break;
    case way_out::SIGBUS_:
      kill(getpid(), SIGBUS);
      break;
    case way_out::SIGFPE_:
      kill(getpid(), SIGFPE);
      break;
    case way_out::SIGILL_:
      kill(getpid(), SIGILL);
      break;
    case way_out::SIGABRT_:
      std::abort();
    case way_out::BAD_ADDRESS: {
      // A real fault: the processor raises SIGSEGV at the store.
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
      break;
    }
    case way_out::DIVIDE_BY_ZERO: {
      volatile int dividend = 7, zero = 0;
      volatile int quotient = divide(dividend, zero);
      (void)quotient;
      break;
    }
    case way_out::TRAP:
      __builtin_trap();
    case way_out::SEND:
      kill(getpid(), sent);
      break;
    case way_out::CTRL_C:
      for (int i = 0; i < 100; ++i) usleep(100'000);
      break;
  }
  // A signal that does not end the program: it leaves as normally.
  std::exit(98);
}

struct outcome {
  std::string output;
  int status = 0;
  tcflag_t local_modes = 0;  // of the pseudo-terminal once the child is gone
  int device_exclusive = -1;  // the serial device's exclusive mode then
};

// A child on a fresh pseudo-terminal leaves by how, after taking the
// terminal or, for the reference run, without. It runs in folder (where a
// core dump lands) with its stderr silenced (a sanitizer's report).
// A taken child also holds a serial device: a pseudo-terminal of the test's
// own, opened as a line (exclusively).
outcome run_child(way_out how, bool take, const std::string& folder, int sent = 0) {
  outcome result;
  int device = -1, device_master = -1;
  if (openpty(&device_master, &device, nullptr, nullptr, nullptr) != 0) return result;
  std::string device_path = ttyname(device);
  int master = -1;
  pid_t child = test_support::fork_on_terminal(master);
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(97);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    if (take && (!take_terminal() || !open_tty_line(device_path, 1).release())) _exit(99);
    leave(how, sent);
  }
  if (child < 0) return result;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    bool was_taken = result.output.find("\x1b[?1049h") != std::string::npos;
    result.output.append(buffer, static_cast<std::size_t>(n));
    if (how == way_out::CTRL_C && !was_taken && result.output.find("\x1b[?1049h") != std::string::npos)
      (void)!write(master, "\x03", 1);
  }
  waitpid(child, &result.status, 0);
  termios modes{};
  if (tcgetattr(master, &modes) == 0) result.local_modes = modes.c_lflag;
  ioctl(device, TIOCGEXCL, &result.device_exclusive);
  close(master);
  close(device);
  close(device_master);
  return result;
}

// A scratch folder for the children's core dumps, which may be written:
// the soft core limit is raised to what the hard limit allows.
class terminal_exit_test : public ::testing::Test {
 protected:
  void SetUp() override {
    getrlimit(RLIMIT_CORE, &saved_core);
    rlimit core = saved_core;
    core.rlim_cur = std::min<rlim_t>(core.rlim_max, rlim_t{1} << 30);
    setrlimit(RLIMIT_CORE, &core);
  }
  void TearDown() override {
    setrlimit(RLIMIT_CORE, &saved_core);
  }
  test_support::scratch_folder scratch{"ormek_exit_"};
  const std::string folder = scratch.path().string();
  rlimit saved_core{};
};

TEST_F(terminal_exit_test, every_way_out_restores_the_screen_and_the_modes) {
  // A signal row's status (signal, core dump, or a sanitizer's exit code)
  // must be the one of the same way out with the terminal never taken.
  constexpr int SAME_AS_UNTAKEN = -1;
  constexpr int ENDS_BY_SIGNAL = -2;
  struct row {
    const char* name;
    way_out how;
    int exit_code;
    int signal;  // that ends the untaken child, unless a sanitizer reports it
    int sent = 0;  // for SEND
  } rows[] = {
      {"release", way_out::RELEASE, 0, 0},
      {"exit(1)", way_out::EXIT_1, 1, 0},
      {"exit_program", way_out::EXIT_PROGRAM, 3, 0},
      {"SIGTERM", way_out::SIGTERM_, SAME_AS_UNTAKEN, SIGTERM},
      {"Ctrl+C typed", way_out::CTRL_C, ENDS_BY_SIGNAL, SIGINT},
      {"SIGHUP", way_out::SIGHUP_, SAME_AS_UNTAKEN, SIGHUP},
      {"SIGINT", way_out::SIGINT_, SAME_AS_UNTAKEN, SIGINT},
      {"uncaught exception", way_out::UNCAUGHT, SAME_AS_UNTAKEN, SIGABRT},
      {"SIGSEGV sent", way_out::SIGSEGV_, SAME_AS_UNTAKEN, SIGSEGV},
      {"SIGBUS sent", way_out::SIGBUS_, SAME_AS_UNTAKEN, SIGBUS},
      {"SIGFPE sent", way_out::SIGFPE_, SAME_AS_UNTAKEN, SIGFPE},
      {"SIGILL sent", way_out::SIGILL_, SAME_AS_UNTAKEN, SIGILL},
      {"abort", way_out::SIGABRT_, SAME_AS_UNTAKEN, SIGABRT},
      {"store to a bad address", way_out::BAD_ADDRESS, SAME_AS_UNTAKEN, SIGSEGV},
      {"division by zero", way_out::DIVIDE_BY_ZERO, SAME_AS_UNTAKEN, SIGFPE},
      {"trap instruction", way_out::TRAP, SAME_AS_UNTAKEN, SIGILL},
      {"SIGQUIT", way_out::SEND, SAME_AS_UNTAKEN, SIGQUIT, SIGQUIT},
      {"SIGUSR1", way_out::SEND, SAME_AS_UNTAKEN, SIGUSR1, SIGUSR1},
      {"SIGUSR2", way_out::SEND, SAME_AS_UNTAKEN, SIGUSR2, SIGUSR2},
      {"SIGALRM", way_out::SEND, SAME_AS_UNTAKEN, SIGALRM, SIGALRM},
      {"SIGTRAP sent", way_out::SEND, SAME_AS_UNTAKEN, SIGTRAP, SIGTRAP},
      {"SIGSYS sent", way_out::SEND, SAME_AS_UNTAKEN, SIGSYS, SIGSYS},
      {"SIGXCPU", way_out::SEND, SAME_AS_UNTAKEN, SIGXCPU, SIGXCPU},
      {"SIGVTALRM", way_out::SEND, SAME_AS_UNTAKEN, SIGVTALRM, SIGVTALRM},
      {"SIGPROF", way_out::SEND, SAME_AS_UNTAKEN, SIGPROF, SIGPROF},
      {"SIGPWR", way_out::SEND, SAME_AS_UNTAKEN, SIGPWR, SIGPWR},
      {"SIGSTKFLT", way_out::SEND, SAME_AS_UNTAKEN, SIGSTKFLT, SIGSTKFLT},
      {"SIGIO", way_out::SEND, SAME_AS_UNTAKEN, SIGIO, SIGIO},
      {"first real-time signal", way_out::SEND, SAME_AS_UNTAKEN, SIGRTMIN, SIGRTMIN},
      {"last real-time signal", way_out::SEND, SAME_AS_UNTAKEN, SIGRTMAX, SIGRTMAX},
      // Ignored from the start: a write past a size limit or into a closed
      // pipe is an error code, and the program leaves as it would have.
      {"SIGPIPE", way_out::SEND, 98, 0, SIGPIPE},
      {"SIGXFSZ", way_out::SEND, 98, 0, SIGXFSZ},
  };
  const std::string take = "\x1b[?1049h";
  const std::string restore = "\x1b[0m\x1b[H\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
  for (const row& r : rows) {
    outcome result = run_child(r.how, true, folder, r.sent);
    if (r.exit_code == SAME_AS_UNTAKEN) {
      outcome untaken = run_child(r.how, false, folder, r.sent);
      EXPECT_EQ(untaken.output.find("\x1b["), std::string::npos) << r.name;
      EXPECT_EQ(result.status, untaken.status) << r.name;
      if (WIFSIGNALED(untaken.status)) {
        EXPECT_EQ(WTERMSIG(untaken.status), r.signal) << r.name;
      }
    } else if (r.exit_code == ENDS_BY_SIGNAL) {
      ASSERT_TRUE(WIFSIGNALED(result.status)) << r.name;
      EXPECT_EQ(WTERMSIG(result.status), r.signal) << r.name;
    } else {
      ASSERT_TRUE(WIFEXITED(result.status)) << r.name;
      EXPECT_EQ(WEXITSTATUS(result.status), r.exit_code) << r.name;
    }
    std::size_t taken = result.output.find(take);
    ASSERT_NE(taken, std::string::npos) << r.name;
    std::size_t restored = result.output.find(restore, taken);
    ASSERT_NE(restored, std::string::npos) << r.name;
    EXPECT_EQ(result.local_modes & (ICANON | ECHO), tcflag_t{ICANON | ECHO}) << r.name;
    EXPECT_EQ(result.device_exclusive, 0) << r.name << ": the serial device is given back";
    // Restored once: nothing is drawn after the terminal is given back.
    EXPECT_EQ(result.output.find("\x1b[", restored + restore.size()), std::string::npos) << r.name;
  }
}

}  // namespace
}  // namespace platform
