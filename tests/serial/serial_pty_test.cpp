// The driver through a real pseudo-terminal on the real clock: the far end
// is the test's master side.
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/pc/tty_line.h"
#include "tests/pc/pty_pair.h"
#include "serial_fixture.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

using namespace std::string_literals;

namespace {

class serial_pty_test : public serial_test {
 protected:
  void SetUp() override {
    serial_test::SetUp();
    platform::use_real_clock();
    ASSERT_FALSE(pty.slave_path.empty());
    auto line = platform::open_tty_line(pty.slave_path, 1);
    ASSERT_NE(line, nullptr);
    platform::wire_port(1, std::move(line));
    platform::set_port_observer(nullptr);
  }

  // Takes count bytes through get_byte, idling while none waits; gives up
  // after the limit so that a fault fails the test instead of hanging it.
  std::string take(serial& port, std::size_t count, std::uint32_t limit_ms) {
    std::string got;
    std::uint32_t start = platform::millis();
    while (got.size() < count && platform::millis() - start < limit_ms) {
      std::int16_t b;
      port.get_byte(b);
      if (b < 0)
        platform::idle_until(start + limit_ms);
      else
        got.push_back(static_cast<char>(b));
    }
    return got;
  }

  pty_pair pty;
};

}  // namespace

TEST_F(serial_pty_test, bytes_cross_both_ways_at_9600_8n1_and_are_traced) {
  test_support::scratch_folder dir("ormek_serial_trace_");
  const std::string path = (dir.path() / "trace").string();
  ASSERT_TRUE(platform::open_trace(path));

  serial port(1, 9600, 0, 8, 1);
  ASSERT_EQ(port.status, 0);
  // Terminal settings asked on the master are the slave's.
  termios tio{};
  ASSERT_EQ(tcgetattr(pty.master, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B9600);
  EXPECT_EQ(tio.c_cflag & (CSIZE | CSTOPB | PARENB), tcflag_t{CS8});

  port.put_text("V\r");
  port.put_byte(0xFF);
  EXPECT_EQ(pty.read_master(3), "V\r\xFF");

  const std::string sent = "QX3\r\n\x00\x80"s;
  ASSERT_EQ(write(pty.master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  EXPECT_EQ(take(port, sent.size(), 30'000), sent);
  platform::close_trace();

  const std::string text = test_support::read_file(path);
  for (const char* line : {" COM1 PC->line 56 V\n", " COM1 PC->line 0D .\n", " COM1 PC->line FF .\n",
                           " COM1 line->PC 51 Q\n", " COM1 line->PC 00 .\n", " COM1 line->PC 80 .\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(serial_pty_test, long_stream_at_line_pace_with_the_consumer_draining_loses_nothing) {
  serial port(1, 9600, 0, 8, 1);
  ASSERT_EQ(port.status, 0);
  // Divisor 1, 115200 bit/s: 11520 bytes a second, so that more than a
  // ring's worth crosses in a few seconds.
  platform::port_out(0x3FB, 0x83);
  platform::port_out(0x3F8, 1);
  platform::port_out(0x3F9, 0);
  platform::port_out(0x3FB, 0x03);
  constexpr std::size_t LENGTH = RX_RING_SIZE + 4096;
  constexpr std::size_t CHUNK = 576;  // 50 ms of line time
  std::string stream(LENGTH, '\0');
  for (std::size_t i = 0; i < LENGTH; ++i) stream[i] = static_cast<char>((i * 31 + i / 256) & 0xFF);

  // The far end writes at the line's pace, a chunk at a time.
  std::thread far_end([&] {
    for (std::size_t done = 0; done < LENGTH;) {
      ssize_t n = write(pty.master, stream.data() + done, std::min(CHUNK, LENGTH - done));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::string got = take(port, LENGTH, 60'000);
  far_end.join();
  EXPECT_FALSE(port.rx_overflow);
  ASSERT_EQ(got.size(), LENGTH);
  EXPECT_TRUE(got == stream);
}
