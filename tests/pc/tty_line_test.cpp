// A serial line on a host tty, through a pseudo-terminal pair.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc_fixture.h"
#include "platform/pc/tty_line.h"
#include "pty_pair.h"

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

  // What the master end reads within the time limit.
  std::string read_master(std::size_t count, int limit_ms = 500) {
    std::string got;
    while (got.size() < count) {
      pollfd p{pty.master, POLLIN, 0};
      if (poll(&p, 1, limit_ms) <= 0) break;
      char buffer[256];
      ssize_t n = read(pty.master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, n);
    }
    return got;
  }

  // What the line offers once the machine has seen the bytes.
  std::string receive_line(std::size_t count) {
    std::string got;
    for (int i = 0; i < 500 && got.size() < count; ++i) {
      platform::wait_until(platform::now_us() + 1000, true);
      while (auto b = line->receive()) got.push_back(static_cast<char>(*b));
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
  EXPECT_EQ(read_master(out.size()), out);

  const std::string in = "OK\r\n\x00\xFF\x1A\x11"s;
  ASSERT_EQ(write(pty.master, in.data(), in.size()), static_cast<ssize_t>(in.size()));
  EXPECT_EQ(receive_line(in.size()), in);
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
  const std::string early = "ab";
  ASSERT_EQ(write(pty.master, early.data(), early.size()), 2);
  platform::pause_ms(20);
  pty.close_master();
  EXPECT_EQ(receive_line(early.size()), early);
  platform::pause_ms(5);
  line->send('x');
  EXPECT_FALSE(line->cts());
  EXPECT_EQ(line->receive(), std::nullopt);
}

TEST(tty_line_open, device_that_cannot_be_opened_gives_no_line) {
  char path[] = "/tmp/ormek_not_a_tty_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(platform::open_tty_line(path, 1), nullptr);
  EXPECT_EQ(platform::open_tty_line("/dev/nonexistent-tty", 2), nullptr);
  unlink(path);
}
