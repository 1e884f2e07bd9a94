// Bytes from a host tty enter the UART at line rate from the time they
// reached the host, on the virtual clock: byte k of a burst comes k byte
// times after the burst, a flush drops what has come by then, the trace
// shows each byte's own time, and a flood is cut at one second of line time.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/pc/tty_line.h"
#include "serial_fixture.h"
#include "tests/pc/pty_pair.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr platform::micros BYTE_US = 1041;  // 10 bits at 9600 bit/s
constexpr std::uint16_t LSR = 0x3FD;

class line_pace_test : public serial_test {
 protected:
  void SetUp() override {
    serial_test::SetUp();
    ASSERT_FALSE(pty.slave_path.empty());
    auto line = platform::open_tty_line(pty.slave_path, 1);
    ASSERT_NE(line, nullptr);
    platform::wire_port(1, std::move(line));
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    port = std::make_unique<serial>(1, 9600, 0, 8, 1);
    ASSERT_EQ(port->status, 0);
  }
  void TearDown() override {
    port.reset();
    serial_test::TearDown();
  }

  std::size_t in_ring() const { return (port->rx_write - port->rx_read + RX_RING_SIZE) % RX_RING_SIZE; }

  // One write on the far end, read by the machine as one burst at the
  // current time: the pseudo-terminal hands bytes over asynchronously, so
  // the machine is serviced (the virtual clock standing still) until the
  // first byte is in the UART, or, when it is not due yet, for 100 ms.
  void burst(const std::string& bytes, bool due_now = true) {
    ASSERT_EQ(write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::size_t before = in_ring();
    for (int i = 0; i < (due_now ? 2000 : 200); ++i) {
      platform::service();
      if (due_now && (in_ring() != before || (platform::port_in(LSR) & 0x01))) return;
      usleep(500);
    }
    if (due_now) FAIL() << "the burst never reached the line";
  }

  std::string take_all() {
    std::string got;
    for (std::int16_t b = 0; port->get_byte(b), b >= 0;) got.push_back(static_cast<char>(b));
    return got;
  }

  // The far end's view of what the PC sent, waiting on the real clock.
  std::string far_end_reads(std::size_t count) { return pty.read_master(count); }

  pty_pair pty;
  std::unique_ptr<serial> port;
};

std::string pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + seed) & 0xFF);
  return s;
}

TEST_F(line_pace_test, byte_k_of_a_burst_enters_the_ring_k_byte_times_after_it) {
  for (std::size_t n : {2u, 12u, 300u}) {
    SCOPED_TRACE(n);
    port->flush();
    platform::pause_ms(50);
    const platform::micros t0 = platform::now_us();
    const std::string bytes = pattern(n, static_cast<int>(n));
    burst(bytes);
    EXPECT_EQ(in_ring(), 1u);
    std::vector<std::size_t> probes{1};
    for (std::size_t k : {n / 2, n - 1})
      if (k > probes.back()) probes.push_back(k);
    for (std::size_t k : probes) {
      platform::wait_until(t0 + k * BYTE_US - 1, false);
      EXPECT_EQ(in_ring(), k) << "just before byte " << k;
      platform::wait_until(t0 + k * BYTE_US, false);
      EXPECT_EQ(in_ring(), k + 1) << "at byte " << k;
    }
    EXPECT_EQ(take_all(), bytes);
  }
}

TEST_F(line_pace_test, a_burst_that_comes_while_one_is_paced_follows_it) {
  platform::pause_ms(10);
  const platform::micros t0 = platform::now_us();
  burst(pattern(12, 1));
  platform::wait_until(t0 + 3 * BYTE_US, false);
  burst(pattern(12, 2), false);
  platform::wait_until(t0 + 12 * BYTE_US - 1, false);
  EXPECT_EQ(in_ring(), 12u);
  platform::wait_until(t0 + 23 * BYTE_US, false);
  EXPECT_EQ(in_ring(), 24u);
  EXPECT_EQ(take_all(), pattern(12, 1) + pattern(12, 2));
}

// A byte read after the last one's time has passed may have been on the
// wire a byte time after it, and read late: from half a byte time after
// the last one it comes as it is read; sooner, it waits for that half.
TEST_F(line_pace_test, a_byte_read_soon_after_the_last_one_waits_at_most_half_a_byte_time) {
  struct gap_case {
    platform::micros gap;
    platform::micros enters_after;
  };
  for (const gap_case& c : {gap_case{BYTE_US, 0}, gap_case{BYTE_US / 2 + 1, 0}, gap_case{100, BYTE_US / 2 - 100}}) {
    SCOPED_TRACE(c.gap);
    port->flush();
    platform::pause_ms(10);
    burst("A");
    const platform::micros first = platform::now_us();
    platform::wait_until(first + c.gap, false);
    const std::size_t before = in_ring();
    burst("B", c.enters_after == 0);
    if (c.enters_after > 0) {
      platform::wait_until(first + c.gap + c.enters_after - 1, false);
      EXPECT_EQ(in_ring(), before) << "before half a byte time";
      platform::wait_until(first + c.gap + c.enters_after, false);
    }
    EXPECT_EQ(in_ring(), before + 1);
    EXPECT_EQ(take_all(), "AB");
  }
}

TEST_F(line_pace_test, a_flush_drops_exactly_what_has_come_by_then) {
  platform::pause_ms(10);
  const platform::micros t0 = platform::now_us();
  const std::string bytes = pattern(12, 3);
  burst(bytes);
  // Six bytes have come; the flush itself brings in every due byte first.
  platform::wait_until(t0 + 5 * BYTE_US + 500, false);
  EXPECT_EQ(in_ring(), 6u);
  port->flush();
  platform::pause_ms(20);
  EXPECT_EQ(take_all(), bytes.substr(6));
}

TEST_F(line_pace_test, the_trace_stamps_each_received_byte_with_its_time_on_the_line) {
  test_support::scratch_folder dir("ormek_pace_trace_");
  const std::string path = (dir.path() / "trace").string();
  ASSERT_TRUE(platform::open_trace(path));
  platform::pause_ms(7);
  // With interrupts off the UART holds the first byte and the others wait;
  // they are all taken together once interrupts come back on.
  platform::disable_interrupts();
  burst("OK!");
  platform::pause_ms(30);
  platform::enable_interrupts();
  platform::service();
  platform::close_trace();
  EXPECT_EQ(take_all(), "OK!");
  EXPECT_EQ(test_support::read_file(path),
            "         7.000 COM1 line->PC 4F O\n"
            "         8.041 COM1 line->PC 4B K\n"
            "         9.082 COM1 line->PC 21 !\n");
}

TEST_F(line_pace_test, a_flood_is_cut_at_a_second_of_line_time_and_the_next_exchange_works) {
  constexpr std::size_t FLOOD = 10 * 1024 * 1024;
  const std::string chunk = pattern(64 * 1024, 5);
  std::size_t written = 0;
  bool overrun = false;
  std::size_t received = 0;
  const platform::micros start = platform::now_us();
  while (written < FLOOD) {
    ssize_t n = write(pty.master, chunk.data(), std::min(chunk.size(), FLOOD - written));
    if (n > 0) written += static_cast<std::size_t>(n);
    platform::pause_ms(1);
    received += take_all().size();
    overrun = (platform::port_in(LSR) & 0x02) || overrun;
  }
  const platform::micros flood_end = platform::now_us();
  EXPECT_TRUE(overrun);
  // What the line carried while the flood lasted, plus at most the second
  // of line time the queue holds at its end.
  platform::pause_ms(1500);
  received += take_all().size();
  const std::size_t line_bytes = (flood_end - start) / BYTE_US + 1;
  EXPECT_LE(received, line_bytes + 960);
  EXPECT_GE(received, line_bytes);
  // The reading kept up: all of the flood went through the machine at once.
  EXPECT_LT(flood_end - start, 60'000'000u);

  // The next exchange: the far end echoes the command and answers "OK".
  port->flush();
  port->put_byte('V');
  ASSERT_EQ(far_end_reads(1), "V");
  burst("VOK");
  platform::pause_ms(10);
  EXPECT_EQ(take_all(), "VOK");
  EXPECT_LE(platform::now_us() - flood_end, 2 * 1'000'000u);
  EXPECT_EQ(platform::port_in(LSR) & 0x02, 0);
}

}  // namespace
