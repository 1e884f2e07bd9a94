// Times of the module's bytes: 10 bits a byte at the line rate, the
// processing times, the one-second command gap, and pace=fast.
#include <gtest/gtest.h>

#include "tests/simulator/sim_test_support.h"

using namespace std::string_literals;
using sim_test::pc_side;

namespace {

// The exact figure is 1041.67 us; the module's byte time is a whole number of microseconds,
// rounded down.
constexpr platform::micros BYTE_9600 = 1041;  // 10 bits at 9600 bit/s

// Looks at the queued bytes without taking them off, so a test can still use output() afterwards.
std::vector<platform::micros> times_of(sim::module& m) {
  std::vector<platform::micros> times;
  for (const auto& b : m.output()) times.push_back(b.time);
  return times;
}

TEST(sim_timing_test, echo_when_the_byte_has_arrived_then_the_reply_back_to_back) {
  pc_side pc;
  pc.m->receive('H', 5000);
  // 6041 is 5000 + 1041, the earliest a second byte can follow the first on a 9600 bit/s line. Its
  // echo is complete at 7082, and the nine reply bytes follow up to 16451.
  pc.m->receive('r', 6041);
  auto times = times_of(*pc.m);
  ASSERT_EQ(times.size(), 11u);  // two echoes and "ORMEK SYS"
  EXPECT_EQ(times[0], 5000 + BYTE_9600);
  EXPECT_EQ(times[1], 6041 + BYTE_9600);
  for (std::size_t i = 2; i < times.size(); ++i) EXPECT_EQ(times[i], times[i - 1] + BYTE_9600);
}

TEST(sim_timing_test, processing_times_come_before_the_reply) {
  struct row {
    std::string command;
    std::uint32_t work_ms;
  };
  const row rows[] = {
      {"Zi", 0},
      {"Z0", sim::MACH_ERASE_MS},
      {"Zb", sim::MACH_TEST_MS},
      {"Zc", sim::MACH_COPY_MS},
      {"Zp1", sim::MACH_PROTECT_MS},
      {"Yo\x01\x00\x00"s, sim::BLOCK_PROGRAM_MS},
      {"Yc\x01\x00"s, sim::BLOCK_PROGRAM_MS},
      {"Yb\x80\x00\xFF"s, sim::EPROM_TEST_MS},
      {"Yw\x00\x01\x00"s, sim::BLOCK_PROGRAM_MS},
      {"Yv\x80\x00"s, sim::EPROM_TEST_MS},
      {"Zv", sim::MACH_TEST_MS},
      {"Zw" + std::string(sim::MACH_ROWS * sim::MACH_COLUMNS, '\x0F'), sim::MACH_PROGRAM_MS},
  };
  for (const auto& r : rows) {
    pc_side pc;
    pc.send(r.command);
    platform::micros last_arrival = pc.t;
    auto times = times_of(*pc.m);
    // Every command byte has one echo, so the entry at the command's length is the first byte of
    // the reply.
    platform::micros reply = times[r.command.size()];
    // After the work, and after the echo of the last byte has left.
    platform::micros ready = last_arrival + std::max<platform::micros>(r.work_ms * 1000, BYTE_9600);
    EXPECT_EQ(reply, ready + BYTE_9600) << sim_test::shown(r.command);
  }
}

TEST(sim_timing_test, copy_acknowledged_within_ten_seconds) {
  pc_side pc;
  pc.send("Zc");
  EXPECT_LT(pc.m->output().back().time - pc.t, 10'000'000u);
}

TEST(sim_timing_test, full_read27256_at9600_takes_about34_seconds) {
  pc_side pc;
  pc.send("Xr\x80\x00"s);
  ASSERT_EQ(pc.m->output().size(), 4u + 32768u + 3u);
  // After the last command byte come its echo, 32768 data bytes, the sum and "OK": 32772 bytes of
  // 1041 us, or 34.116 s.
  platform::micros span = pc.m->output().back().time - pc.t;
  EXPECT_GT(span, 34'000'000u);
  EXPECT_LT(span, 34'300'000u);
}

TEST(sim_timing_test, module_line_runs_at9600) {
  pc_side pc;
  EXPECT_EQ(pc.m->byte_time(), 1041u);
  pc.m->receive('Q', 100);
  EXPECT_EQ(pc.m->output().front().time, 1141u);
}

TEST(sim_timing_test, fast_pace_takes_a_microsecond_a_byte_and_no_work) {
  pc_side pc("pace=fast");
  pc.m->receive('Z', 700);
  pc.m->receive('0', 700);
  pc.m->receive('X', 700);
  pc.m->receive('r', 700);
  pc.m->receive(0x80, 700);
  pc.m->receive(0x00, 700);
  // The erase's 800 ms do not count; every byte follows the one before.
  auto times = times_of(*pc.m);
  // In order: the echoes of "Z0", its "OK", the four echoes of the read command, the data, then
  // the sum and "OK".
  ASSERT_EQ(times.size(), 2u + 2u + 4u + 32768u + 3u);
  for (std::size_t i = 0; i < times.size(); ++i) ASSERT_EQ(times[i], 701u + i) << i;
}

TEST(sim_timing_test, reply_waits_for_the_work_of_the_previous_command) {
  pc_side pc;
  pc.m->receive('Z', 0);
  pc.m->receive('0', 0);
  pc.m->receive('Z', 0);
  pc.m->receive('i', 0);
  auto times = times_of(*pc.m);
  ASSERT_EQ(times.size(), 8u);
  // Entries 0 to 3 are the echoes and "OK" of "Z0", 4 and 5 the echoes of "Zi", so 6 is the first
  // byte of the second reply.
  EXPECT_GE(times[6], sim::MACH_ERASE_MS * 1000u);  // "OK" of "Zi" after the erase
}

// The first gap is just over one second, so 'X' is dropped and 'r' starts afresh as an unknown
// byte, 72 in hex. The gap between 'Z' and 'i' is 998998 us, just under the limit, so that command
// still completes.
TEST(sim_timing_test, command_cut_by_silence_is_dropped) {
  pc_side pc;
  pc.m->receive('X', 0);
  pc.m->receive('r', 1'000'001);
  pc.m->receive('Z', 1'000'002);
  pc.m->receive('i', 1'999'000);
  pc.take_all();
  EXPECT_EQ(pc.m->command_log(), (std::vector<std::string>{"dropped X", "?72", "Zi"}));
}

}  // namespace
