// A serial line on a host tty, through a pseudo-terminal pair.
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdlib>

#include <string>
#include <thread>
#include <vector>

#include "fake_adapter.h"
#include "pc_fixture.h"
#include "platform/clock.h"
#include "platform/pc/tty_line.h"
#include "pty_pair.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

using namespace std::string_literals;

namespace {

class tty_line_test : public pc_test {
 protected:
  void SetUp() override {
    pc_test::SetUp();
    platform::use_real_clock();
    ASSERT_FALSE(pty.slave_path.empty());
    line = platform::open_tty_line(pty.slave_path, 1);
    ASSERT_NE(line, nullptr);
  }
  void TearDown() override {
    line.reset();
    pc_test::TearDown();
  }

  // What the line offers once the machine has seen the bytes; only a
  // fault waits the whole 30 s.
  std::string receive_line(std::size_t count) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      platform::wait_until(platform::now_us() + 1000, true);
      while (auto b = line->receive()) got.push_back(static_cast<char>(b->byte));
    }
    return got;
  }

  // Terminal settings asked on the master are the slave's.
  termios slave_settings() {
    termios tio{};
    tcgetattr(pty.master, &tio);
    return tio;
  }

  pty_pair pty;
  std::unique_ptr<platform::serial_line> line;
};

}  // namespace

TEST_F(tty_line_test, bytes_go_both_ways_untranslated) {
  const std::string out = "AT\r\n\x00\xFF\x7F\x03"s;
  for (char c : out) line->send(static_cast<std::uint8_t>(c));
  EXPECT_EQ(pty.read_master(out.size()), out);

  const std::string in = "OK\r\n\x00\xFF\x1A\x11"s;
  ASSERT_EQ(write(pty.master, in.data(), in.size()), static_cast<ssize_t>(in.size()));
  EXPECT_EQ(receive_line(in.size()), in);
}

TEST_F(tty_line_test, bytes_sent_while_the_device_is_full_wait_for_room) {
  // More than a pseudo-terminal holds, with the far end late to read.
  std::string out(64 * 1024, '\0');
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i * 13 + i / 251);
  std::string got;
  std::thread far_end([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    got = pty.read_master(out.size());
  });
  for (char c : out) line->send(static_cast<std::uint8_t>(c));
  far_end.join();
  ASSERT_EQ(got.size(), out.size());
  EXPECT_TRUE(got == out);
}

TEST_F(tty_line_test, more_than_one_read_waiting_and_nothing_more_coming_all_arrives) {
  // At 115200 bit/s the queue holds 11520 bytes; more than one read of
  // 4 KiB waits on the device, and the peer then stays silent.
  line->set_format(115200, 0x03);
  std::string in(6000, '\0');
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<char>(i * 29 + i / 256);
  ASSERT_EQ(write(pty.master, in.data(), in.size()), static_cast<ssize_t>(in.size()));
  const std::string got = receive_line(in.size());
  ASSERT_EQ(got.size(), in.size());
  EXPECT_TRUE(got == in);
}

TEST_F(tty_line_test, speed_and_stop_bits_follow_the_uart) {
  // A pseudo-terminal keeps 8 bits without parity whatever it is told, so
  // only the speed and the stop bits show here.
  struct row {
    std::uint32_t baud;
    std::uint8_t lcr;
    speed_t speed;
    bool two_stop_bits;
  };
  const std::vector<row> rows = {
      {9600, 0x03, B9600, false},
      {2400, 0x1F, B2400, true},
      {1200, 0x0A, B1200, false},
      {115200, 0x04, B115200, true},
      {12345, 0x03, B115200, false},  // an odd rate keeps the speed
  };
  for (const row& r : rows) {
    line->set_format(r.baud, r.lcr);
    termios tio = slave_settings();
    EXPECT_EQ(cfgetospeed(&tio), r.speed) << r.baud;
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, r.two_stop_bits) << r.baud;
    EXPECT_TRUE(tio.c_cflag & CLOCAL);
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
  }
}

TEST_F(tty_line_test, pseudo_terminal_has_no_modem_lines_and_reads_cts_on) {
  line->set_modem_lines(false, false);
  EXPECT_TRUE(line->cts());
}

TEST_F(tty_line_test, vanished_device_becomes_a_silent_line) {
  // A descriptor of the test's own on the device, opened before the line's
  // exclusive one, counts the bytes that have reached the device and that
  // the line has not read yet.
  line.reset();
  int watch = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(watch, 0);
  line = platform::open_tty_line(pty.slave_path, 1);
  ASSERT_NE(line, nullptr);
  auto unread = [watch] {
    int count = -1;
    ioctl(watch, FIONREAD, &count);
    return count;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::string early = "ab";
  ASSERT_EQ(write(pty.master, early.data(), early.size()), 2);
  // The line reads only while the machine is serviced.
  while (unread() < 2 && std::chrono::steady_clock::now() < deadline) usleep(1000);
  ASSERT_EQ(unread(), 2);
  while (unread() > 0 && std::chrono::steady_clock::now() < deadline) platform::pause_ms(1);
  ASSERT_EQ(unread(), 0);
  // The device goes with the bytes already read from it.
  close(watch);
  pty.close_master();
  EXPECT_EQ(receive_line(early.size()), early);
  platform::pause_ms(5);
  line->send('x');
  EXPECT_FALSE(line->cts());
  EXPECT_EQ(line->receive(), std::nullopt);
}

TEST_F(tty_line_test, device_is_held_exclusively) {
  int again = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (again < 0) {
    EXPECT_EQ(errno, EBUSY);
    return;
  }
  // Root may open it anyway; the device still says it is exclusive.
  int exclusive = 0;
  EXPECT_EQ(ioctl(again, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  close(again);
}

namespace {

// The line on a pseudo-terminal that answers as a USB adapter with modem
// lines, wired to COM1.
class adapter_line_test : public pc_test {
 protected:
  void SetUp() override {
    pc_test::SetUp();
    platform::use_real_clock();
    ASSERT_FALSE(pty.slave_path.empty());
    struct stat info;
    ASSERT_EQ(stat(pty.slave_path.c_str(), &info), 0);
    adapter.rdev = info.st_rdev;
    fake_adapter::attach(&adapter);
    auto line = platform::open_tty_line(pty.slave_path, 1);
    ASSERT_NE(line, nullptr);
    platform::wire_port(1, std::move(line));
  }
  void TearDown() override {
    platform::reset_pc();
    fake_adapter::attach(nullptr);
    pc_test::TearDown();
  }

  bool cts_seen() { return platform::port_in(0x3FE) & 0x10; }

  pty_pair pty;
  fake_adapter::device adapter;
};

}  // namespace

TEST_F(adapter_line_test, adapter_is_asked_for_low_latency_and_its_dtr_rts_follow_mcr) {
  EXPECT_TRUE(adapter.serial_flags & ASYNC_LOW_LATENCY);
  struct row {
    std::uint8_t mcr;
    int lines;
  };
  const row rows[] = {{0x0B, TIOCM_DTR | TIOCM_RTS}, {0x09, TIOCM_DTR}, {0x02, TIOCM_RTS},
                      {0x08, 0},                     {0x03, TIOCM_DTR | TIOCM_RTS}, {0x00, 0}};
  for (const row& r : rows) {
    platform::port_out(0x3FC, r.mcr);
    EXPECT_EQ(adapter.modem & (TIOCM_DTR | TIOCM_RTS), r.lines) << "MCR " << int(r.mcr);
  }
}

TEST_F(adapter_line_test, cts_comes_from_the_adapter_and_an_off_reading_is_asked_again_once_a_millisecond) {
  adapter.modem |= TIOCM_CTS;
  EXPECT_TRUE(cts_seen());
  // An on reading is never held: CTS going off shows at the next poll.
  adapter.modem &= ~TIOCM_CTS;
  EXPECT_FALSE(cts_seen());

  // The driver's wait for a CTS that stays off: 65535 polls of MSR ask the
  // adapter no more than once a millisecond.
  int reads_before = adapter.modem_reads;
  platform::micros start = platform::now_us();
  bool seen = false;
  for (int poll = 0; poll < 65535; ++poll) seen |= cts_seen();
  platform::micros took_ms = (platform::now_us() - start) / 1000;
  EXPECT_FALSE(seen);
  EXPECT_LE(adapter.modem_reads - reads_before, static_cast<int>(took_ms) + 1);

  adapter.modem |= TIOCM_CTS;
  platform::pause_ms(2);
  EXPECT_TRUE(cts_seen());
}

TEST(tty_line_open, the_programs_own_terminal_gives_no_line) {
  pty_pair pty;
  ASSERT_FALSE(pty.slave_path.empty());
  int terminal = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int saved_stdin = dup(STDIN_FILENO);
  ASSERT_GE(saved_stdin, 0);
  dup2(terminal, STDIN_FILENO);
  termios before{};
  tcgetattr(terminal, &before);
  bool refused = platform::open_tty_line(pty.slave_path, 1) == nullptr;
  termios after{};
  tcgetattr(terminal, &after);
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
  close(terminal);
  EXPECT_TRUE(refused);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the terminal was set raw";
  // Any other tty is still a line.
  pty_pair other;
  EXPECT_NE(platform::open_tty_line(other.slave_path, 1), nullptr);
}

// A program that ends while it holds a line (its machine is never torn
// down) gives the device back: the next program may open it at once, even
// when the far side keeps the pseudo-terminal alive, as qx3sim does.
TEST(tty_line_open, a_program_that_ends_holding_the_line_leaves_the_device_open_to_others) {
  pty_pair pty;
  ASSERT_FALSE(pty.slave_path.empty());
  int held = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  pid_t child = fork();
  if (child == 0) {
    auto line = platform::open_tty_line(pty.slave_path, 1);
    const bool opened = line != nullptr;
    platform::wire_port(1, std::move(line));
    int exclusive = 0;
    ioctl(held, TIOCGEXCL, &exclusive);
    std::exit(opened && exclusive ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child held the line exclusively";
  int exclusive = 1;
  EXPECT_EQ(ioctl(held, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(held);
}

TEST(tty_line_open, device_that_cannot_be_opened_gives_no_line) {
  test_support::scratch_folder dir("ormek_not_a_tty_");
  const std::string path = (dir.path() / "plain_file").string();
  test_support::write_file(path, "");
  EXPECT_EQ(platform::open_tty_line(path, 1), nullptr);
  EXPECT_EQ(platform::open_tty_line("/dev/nonexistent-tty", 2), nullptr);
}

TEST(tty_line_open, each_refusal_names_its_reason) {
  test_support::scratch_folder dir("ormek_not_a_tty_");
  const std::string path = (dir.path() / "plain_file").string();
  test_support::write_file(path, "");
  pty_pair held;
  int holder = open(held.slave_path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  pty_pair free;
  const struct {
    std::string path;
    platform::tty_refusal why;
  } rows[] = {
      {"/dev/nonexistent-tty", platform::tty_refusal::NO_SUCH_DEVICE},
      {"/nonexistent-folder/tty", platform::tty_refusal::NO_SUCH_DEVICE},
      {path, platform::tty_refusal::NOT_A_TERMINAL},
      {held.slave_path, platform::tty_refusal::IN_USE},
      {free.slave_path, platform::tty_refusal::NONE},
  };
  for (const auto& r : rows) {
    platform::tty_refusal why = platform::tty_refusal::UNUSABLE;
    auto line = platform::open_tty_line(r.path, 1, why);
    EXPECT_EQ(why, r.why) << r.path;
    EXPECT_EQ(line != nullptr, r.why == platform::tty_refusal::NONE) << r.path;
  }
  EXPECT_EQ(platform::refusal_of_open_error(EACCES), platform::tty_refusal::PERMISSION_DENIED);
  EXPECT_EQ(platform::refusal_of_open_error(EBUSY), platform::tty_refusal::IN_USE);
  close(holder);
}
