// The qx3sim tool on a pseudo-terminal, on the real clock: clients that
// open the printed path one after the other get the identification, and
// the log records it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "simulator/module.h"
#include "simulator/pty_pacing.h"
#include "tests/support/scratch_folder.h"

namespace {

struct child {
  pid_t pid = -1;
  int out = -1;  // its stdout
  int err = -1;  // its stderr
};

child start_qx3sim(const std::vector<std::string>& args) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv{const_cast<char*>(QX3SIM_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QX3SIM_PATH, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

// Reads from fd until the text ends with until, or 30 s have passed (only
// a fault waits that long).
std::string read_until(int fd, const std::string& until) {
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (text.size() < until.size() || text.compare(text.size() - until.size(), until.size(), until) != 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// The line qx3sim serves: the path it prints first; empty when none came.
std::string line_path(const child& sim) {
  std::string path = read_until(sim.out, "\n");
  if (path.empty() || path.back() != '\n') return "";
  path.pop_back();
  return path;
}

// The line opened raw, as the module's clients use it; -1 when it cannot be.
int open_raw(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags);
  if (fd < 0) return -1;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

int wait_exit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the tty of fd is in exclusive mode, asked until it is not or
// 30 s have passed.
bool stays_exclusive(int fd) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int exclusive = 1;
  while (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive &&
         std::chrono::steady_clock::now() < deadline)
    usleep(1000);
  return exclusive != 0;
}

// Clients come and go; each opens the line exclusively as ORMEKDOS does.
TEST(qx3sim_test, answers_hr_to_clients_coming_and_going_until_terminated) {
  std::string log = (std::filesystem::temp_directory_path() /
                     ("qx3sim_log_" + std::to_string(getpid()))).string();
  std::filesystem::remove(log);
  child sim = start_qx3sim({"type=2764", "--log", log});
  ASSERT_GT(sim.pid, 0);
  const std::string path = line_path(sim);
  ASSERT_FALSE(path.empty());

  for (int client = 1; client <= 2; ++client) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << path;
    EXPECT_FALSE(stays_exclusive(fd)) << "client " << client;
    ioctl(fd, TIOCEXCL);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    ASSERT_EQ(write(fd, "Hr", 2), 2);
    EXPECT_EQ(read_until(fd, "ORMEK SYS"), "HrORMEK SYS") << "client " << client;
    ASSERT_EQ(write(fd, "I", 1), 1);
    EXPECT_EQ(read_until(fd, "OK"), "I3OK") << "client " << client;
    close(fd);
  }

  kill(sim.pid, SIGTERM);
  EXPECT_EQ(wait_exit(sim.pid), 0);
  std::ifstream file(log);
  std::string logged{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_EQ(logged, "Hr\nI\nHr\nI\n");
  std::filesystem::remove(log);
  close(sim.out);
  close(sim.err);
}

// Reads what comes within the time.
std::string read_for(int fd, int ms) {
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return text;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// A pseudo-terminal hands a byte over at once; qx3sim still takes it only
// once a 9600 bit/s line would have brought it, and its echo needs as long
// again to come back: one byte at a time, each echo waited for, no round
// trip takes less than two byte times, less what qx3sim takes off each way
// for the host's own delays.
TEST(qx3sim_test, an_echo_comes_back_two_byte_times_after_its_byte_left) {
  child sim = start_qx3sim({"type=2764", "pace=line"});
  ASSERT_GT(sim.pid, 0);
  const std::string path = line_path(sim);
  ASSERT_FALSE(path.empty());
  int fd = open_raw(path, O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0) << path;

  // 'q' starts no command: it is echoed and ignored.
  constexpr int ROUND_TRIPS = 40;
  constexpr auto BYTE_TIME = std::chrono::microseconds(10'000'000 / 9600);
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < ROUND_TRIPS; ++i) {
    ASSERT_EQ(write(fd, "q", 1), 1);
    ASSERT_EQ(read_until(fd, "q"), "q") << "round trip " << i;
  }
  constexpr auto HOST_ALLOWANCE = std::chrono::microseconds(2 * sim::DELAY_CAP_US);
  EXPECT_GE(std::chrono::steady_clock::now() - began, ROUND_TRIPS * (2 * BYTE_TIME - HOST_ALLOWANCE));

  close(fd);
  kill(sim.pid, SIGTERM);
  EXPECT_EQ(wait_exit(sim.pid), 0);
  close(sim.out);
  close(sim.err);
}

// The module's line is 9600 bit/s: a client that sets its side of the
// pseudo-terminal to another rate gets garbled bytes or nothing. (A
// pseudo-terminal keeps 8 data bits and no parity whatever it is asked, so
// only the rate and the stop bits reach the module this way.)
TEST(qx3sim_test, a_client_at_another_rate_is_not_understood) {
  child sim = start_qx3sim({});
  ASSERT_GT(sim.pid, 0);
  const std::string path = line_path(sim);
  ASSERT_FALSE(path.empty());
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0) << path;
  struct row {
    const char* name;
    speed_t speed;
    bool understood;
  };
  for (row r : {row{"4800 bit/s", B4800, false}, row{"19200 bit/s", B19200, false},
                row{"9600 bit/s", B9600, true}}) {
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, r.speed);
    cfsetospeed(&t, r.speed);
    tcsetattr(fd, TCSANOW, &t);
    ASSERT_EQ(write(fd, "Hr", 2), 2);
    // An answer is read until it is whole; a garbled one for a second, so
    // that none of it is left for the next row.
    std::string got = r.understood ? read_until(fd, "ORMEK SYS") : read_for(fd, 1000);
    EXPECT_EQ(got == "HrORMEK SYS", r.understood) << r.name << ": " << got.size() << " bytes";
    if (!r.understood) {
      EXPECT_EQ(got.find("ORMEK"), std::string::npos) << r.name;
    }
  }
  close(fd);
  kill(sim.pid, SIGTERM);
  EXPECT_EQ(wait_exit(sim.pid), 0);
  close(sim.out);
  close(sim.err);
}

// The most resident memory the process has had, in KiB.
long peak_resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A client that writes without end and reads little grows qx3sim no
// further than its bounds: the echoes overrun as a UART does, the log keeps
// its tail, and what the client leaves unread stays in the bounded queue.
TEST(qx3sim_test, a_flooding_client_leaves_its_memory_bounded) {
  // The sanitizer build holds freed memory back (256 MB by default); the
  // bound tested is the program's own. Other builds ignore the setting.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string saved = asan ? asan : "";
  setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "quarantine_size_mb=1").c_str(), 1);
  child sim = start_qx3sim({});
  if (asan) setenv("ASAN_OPTIONS", saved.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  ASSERT_GT(sim.pid, 0);
  const std::string path = line_path(sim);
  ASSERT_FALSE(path.empty());
  int fd = open_raw(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, "Hr", 2), 2);
  ASSERT_EQ(read_until(fd, "ORMEK SYS"), "HrORMEK SYS");
  const long before = peak_resident_kib(sim.pid);
  ASSERT_GT(before, 0);

  // 4 MiB of bytes that start no command, or 5 s of trying.
  const std::string flood(4096, 'x');
  std::size_t written = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (written < (4u << 20) && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLOUT | POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char echoes[4096];
    if (p.revents & POLLIN) (void)read(fd, echoes, sizeof echoes);
    ssize_t n = (p.revents & POLLOUT) ? write(fd, flood.data(), flood.size()) : 0;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  const long after = peak_resident_kib(sim.pid);
  EXPECT_LT(after - before, 32 * 1024) << written << " bytes written, peak " << before << " KiB before, " << after
                                       << " KiB after";
  close(fd);
  kill(sim.pid, SIGTERM);
  EXPECT_EQ(wait_exit(sim.pid), 0);
  close(sim.out);
  close(sim.err);
}

// The --log file follows the module's log past the tail the module keeps:
// every command is written once, in order, none skipped when the module
// drops the older half of its log.
TEST(qx3sim_test, the_log_file_keeps_every_command_past_the_modules_tail) {
  test_support::scratch_folder scratch("qx3sim_log_");
  const std::string log = (scratch.path() / "log").string();
  child sim = start_qx3sim({"--log", log});
  ASSERT_GT(sim.pid, 0);
  const std::string path = line_path(sim);
  ASSERT_FALSE(path.empty());
  int fd = open_raw(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << path;

  // Bytes that start no command, each an entry, then one command.
  const std::size_t unknown = 3 * sim::LOG_TAIL;
  const std::string sent = std::string(unknown, 'x') + "Hr";
  std::string expected;
  for (std::size_t i = 0; i < unknown; ++i) expected += "?78\n";
  expected += "Hr\n";
  std::string logged;
  std::size_t written = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (logged.size() < expected.size() && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, static_cast<short>(POLLIN | (written < sent.size() ? POLLOUT : 0)), 0};
    if (poll(&p, 1, 50) > 0) {
      char echoes[4096];
      if (p.revents & POLLIN) (void)read(fd, echoes, sizeof echoes);
      ssize_t n = (p.revents & POLLOUT) ? write(fd, sent.data() + written, sent.size() - written) : 0;
      if (n > 0) written += static_cast<std::size_t>(n);
    }
    std::ifstream file(log);
    logged.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(written, sent.size());
  EXPECT_TRUE(logged == expected) << logged.size() << " bytes logged of " << expected.size();
  close(fd);
  kill(sim.pid, SIGTERM);
  EXPECT_EQ(wait_exit(sim.pid), 0);
  close(sim.out);
  close(sim.err);
}

TEST(qx3sim_test, refuses_a_bad_option) {
  child sim = start_qx3sim({"pace=slow"});
  ASSERT_GT(sim.pid, 0);
  std::string message = read_until(sim.err, "options\n");
  EXPECT_EQ(wait_exit(sim.pid), 2);
  EXPECT_EQ(message,
            "qx3sim : valeur refus\xC3\xA9" "e \"pace=slow\" (pace : line ou fast attendu)\n"
            "(qx3sim --help liste les options)\n");
  close(sim.out);
  close(sim.err);
}

// --tty serves a line the tool did not create (here the far side of a
// pseudo-terminal whose near side the test holds), and SIGINT stops it.
TEST(qx3sim_test, serves_a_given_tty_until_interrupted) {
  int near = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(near, 0);
  ASSERT_EQ(grantpt(near), 0);
  ASSERT_EQ(unlockpt(near), 0);
  std::string far = ptsname(near);
  child sim = start_qx3sim({"--tty", far, "type=27128"});
  ASSERT_GT(sim.pid, 0);
  EXPECT_EQ(read_until(sim.out, "\n"), far + "\n");
  ASSERT_EQ(write(near, "I", 1), 1);
  EXPECT_EQ(read_until(near, "OK"), "I4OK");
  kill(sim.pid, SIGINT);
  EXPECT_EQ(wait_exit(sim.pid), 0);
  close(near);
  close(sim.out);
  close(sim.err);
}

// A --tty it cannot serve is refused with the reason ORMEKDOS gives for its
// ports.
TEST(qx3sim_test, a_tty_it_cannot_serve_is_refused_with_its_reason) {
  int held = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(grantpt(held), 0);
  ASSERT_EQ(unlockpt(held), 0);
  const std::string held_path = ptsname(held);
  int held_far = open(held_path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held_far, 0);
  ASSERT_EQ(ioctl(held_far, TIOCEXCL), 0);
  const struct {
    std::string path;
    std::string reason;
  } rows[] = {
      {"/dev/ormek-no-such-device", "p\xC3\xA9riph\xC3\xA9rique inexistant"},
      {"/dev/null", "pas un terminal"},
      {held_path, "occup\xC3\xA9 par un autre programme (ouverture exclusive refus\xC3\xA9" "e)"},
  };
  for (const auto& r : rows) {
    child sim = start_qx3sim({"--tty", r.path});
    ASSERT_GT(sim.pid, 0);
    EXPECT_EQ(read_until(sim.err, "\n"), "qx3sim: --tty " + r.path + " : " + r.reason + "\n");
    EXPECT_EQ(wait_exit(sim.pid), 1) << r.path;
    close(sim.out);
    close(sim.err);
  }
  close(held_far);
  close(held);
}

TEST(qx3sim_test, help_names_every_argument_and_option) {
  child sim = start_qx3sim({"--help"});
  ASSERT_GT(sim.pid, 0);
  std::string help = read_until(sim.out, "late\n");
  EXPECT_EQ(wait_exit(sim.pid), 0);
  for (const char* name : {"--tty PATH", "--log FILE", "--help", "type=", "version=", "source=",
                           "dest=", "mach=", "pace=", "silent_after=", "bad_echo=", "bad_ack=", "bad_sum=",
                           "type_reply=", "dest_never_blank=", "mach_erases=", "delay="})
    EXPECT_NE(help.find(name), std::string::npos) << name << " missing from:\n" << help;
  close(sim.out);
  close(sim.err);
}

}  // namespace
