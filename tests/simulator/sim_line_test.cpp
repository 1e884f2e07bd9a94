// The module as an in-process serial line on the virtual clock: bytes cross
// the line in 10 bits each way, and a wait jumps straight to the next byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/machine.h"
#include "platform/scheduler.h"
#include "simulator/module.h"
#include "simulator/sim_line.h"
#include "tests/simulator/sim_test_support.h"

namespace {

struct received {
  std::string bytes;
  std::vector<platform::micros> times;
};

// Takes bytes off the line, waiting event to event, until count have come
// or nothing more is scheduled.
received receive_bytes(platform::serial_line& line, std::size_t count) {
  received r;
  while (r.bytes.size() < count) {
    if (auto b = line.receive()) {
      r.bytes += static_cast<char>(b->byte);
      r.times.push_back(platform::now_us());
      continue;
    }
    auto next = platform::next_event_time();
    if (!next) break;
    platform::wait_until(std::max(*next, platform::now_us()), false);
  }
  return r;
}

std::unique_ptr<platform::serial_line> line_with(const char* options) {
  std::unique_ptr<platform::serial_line> line;
  if (auto error = sim::make_line(options, line)) throw std::runtime_error(*error);
  return line;
}

class sim_line_test : public ::testing::Test {
 protected:
  void SetUp() override { platform::reset_machine(); }
  void TearDown() override { platform::reset_machine(); }
};

TEST_F(sim_line_test, bytes_cross_the_line_at_the_uart_rate) {
  auto line = line_with("");
  line->send('H');
  line->send('r');
  received r = receive_bytes(*line, 11);
  EXPECT_EQ(r.bytes, "HrORMEK SYS");
  ASSERT_EQ(r.times.size(), 11u);
  // 'H' arrives after 1041 us, its echo 1041 us later; 'r' is queued behind.
  EXPECT_EQ(r.times[0], 2082u);
  EXPECT_EQ(r.times[1], 3123u);
  EXPECT_EQ(r.times[10], 3123u + 9 * 1041);

  // A PC at 4800 bit/s takes twice as long to send; the module reads two
  // garbled bytes out of the frame and its echoes come back garbled again.
  line->set_format(4800, 0x03);
  sim::module* m = sim::module_of(line.get());
  m->clear_log();
  platform::micros sent = platform::now_us();
  line->send('H');
  line->send('r');
  r = receive_bytes(*line, 11);
  EXPECT_EQ(r.bytes.find("ORMEK"), std::string::npos);
  ASSERT_FALSE(r.times.empty());
  EXPECT_GE(r.times[0], sent + 2083 + 1041);
  EXPECT_EQ(std::count(m->command_log().begin(), m->command_log().end(), "Hr"), 0);
}

TEST_F(sim_line_test, nothing_is_receivable_before_its_time) {
  auto line = line_with("");
  line->send('Q');
  EXPECT_FALSE(line->receive());
  platform::wait_until(2081, false);
  EXPECT_FALSE(line->receive());
  platform::wait_until(2082, false);
  EXPECT_EQ(line->receive().value().byte, 'Q');
}

TEST_F(sim_line_test, full_eprom_read_takes_about34_virtual_seconds) {
  auto line = line_with("");
  for (std::uint8_t b : {0x58, 0x72, 0x80, 0x00}) line->send(b);  // "Xr", 32768
  received r = receive_bytes(*line, 4 + 32768 + 3);
  ASSERT_EQ(r.bytes.size(), 4u + 32768u + 3u);
  EXPECT_EQ(r.bytes.substr(r.bytes.size() - 2), "OK");
  EXPECT_GT(platform::now_us(), 34'000'000u);
  EXPECT_LT(platform::now_us(), 34'400'000u);
}

TEST_F(sim_line_test, fast_pace_takes_a_microsecond_a_byte) {
  auto line = line_with("pace=fast");
  line->send('Z');
  line->send('i');
  received r = receive_bytes(*line, 4);
  EXPECT_EQ(r.bytes, "ZiOK");
  EXPECT_EQ(r.times, (std::vector<platform::micros>{2, 3, 4, 5}));
}

TEST_F(sim_line_test, module_behind_the_line_and_bad_options) {
  auto line = line_with("type=2764");
  sim::module* m = sim::module_of(line.get());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->eprom_size(), 8192);
  line->send('I');
  receive_bytes(*line, 4);
  EXPECT_EQ(m->command_log(), std::vector<std::string>{"I"});
  EXPECT_TRUE(line->cts());

  std::unique_ptr<platform::serial_line> refused;
  EXPECT_EQ(sim::make_line("type=1", refused), std::optional<std::string>("type : 2764, 27128 ou 27256 attendu"));
  EXPECT_EQ(refused, nullptr);
}

TEST_F(sim_line_test, destroyed_line_leaves_harmless_events) {
  auto line = line_with("");
  line->send('H');
  line->send('r');
  line.reset();
  platform::wait_until(1'000'000, false);
  EXPECT_FALSE(platform::next_event_time());
}

}  // namespace
