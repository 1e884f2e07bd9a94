// qx3sim's pace on a pseudo-terminal, on the virtual clock: the host's
// measured delays move each byte back to the time it left the client and
// each byte of the module forward to the time the client must see it, never
// by more than the cap and never closer together than a line carries them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/pty_pacing.h"
#include "tests/simulator/sim_test_support.h"

namespace {

constexpr platform::micros FRAME = 1041;  // 10 bits at 9600 bit/s
constexpr platform::micros CAP = sim::DELAY_CAP_US;

std::vector<platform::micros> times_of(const sim::module& m) {
  std::vector<platform::micros> times;
  for (const auto& b : m.output()) times.push_back(b.time);
  return times;
}

TEST(pty_pacing_test, the_typical_delay_is_the_mean_of_the_capped_samples) {
  struct row {
    const char* name;
    std::vector<platform::micros> samples;
    platform::micros typical;
  };
  const row rows[] = {
      {"no sample", {}, 0},
      {"one", {37}, 37},
      {"unsorted", {60, 20, 40}, 40},
      {"to the nearest microsecond", {10, 11}, 11},
      {"a stall counts as the cap", {30, 30, 30, 9000}, (3 * 30 + CAP + 2) / 4},
      {"a host slower than the cap", {900, 700, 800}, CAP},
  };
  for (const row& r : rows) EXPECT_EQ(sim::typical_delay(r.samples), r.typical) << r.name;
  EXPECT_EQ(CAP, FRAME / 8);
}

TEST(pty_pacing_test, the_lateness_is_the_typical_of_the_last_fifteen) {
  sim::lateness_record lateness;
  EXPECT_EQ(lateness.typical(33), 33u) << "none yet";
  for (platform::micros late : {25, 20, 21}) lateness.add(late);
  EXPECT_EQ(lateness.typical(33), 22u) << "three";
  for (int i = 0; i < 15; ++i) lateness.add(900);
  EXPECT_EQ(lateness.typical(33), CAP) << "a slow host";
  for (int i = 0; i < 15; ++i) lateness.add(18);
  EXPECT_EQ(lateness.typical(33), 18u) << "the slow ones gone";
}

// 'q' starts no command: the module echoes it a frame after it is taken.
TEST(pty_pacing_test, a_byte_is_taken_a_frame_after_it_left_the_client) {
  struct read_at {
    const char* bytes;
    platform::micros now;
  };
  struct row {
    const char* name;
    std::vector<read_at> reads;
    platform::micros in_delay;
    std::vector<platform::micros> echoes;
  };
  const row rows[] = {
      {"no delay", {{"q", 10'000}}, 0, {10'000 + 2 * FRAME}},
      {"back-dated by the delay", {{"q", 10'000}}, 40, {10'000 - 40 + 2 * FRAME}},
      {"at most by the cap", {{"q", 10'000}}, 5000, {10'000 - CAP + 2 * FRAME}},
      {"a burst follows its first byte a frame each",
       {{"qq", 10'000}},
       40,
       {10'000 - 40 + 2 * FRAME, 10'000 - 40 + 3 * FRAME}},
      {"never before the end of the byte before",
       {{"q", 10'000}, {"q", 10'000 + FRAME / 2}},
       40,
       {10'000 - 40 + 2 * FRAME, 10'000 - 40 + 3 * FRAME}},
      {"a pause leaves the line idle",
       {{"q", 10'000}, {"q", 20'000}},
       40,
       {10'000 - 40 + 2 * FRAME, 20'000 - 40 + 2 * FRAME}},
      {"not before the start of the clock", {{"q", 25}}, 40, {2 * FRAME}},
  };
  for (const row& r : rows) {
    auto m = sim_test::make_module("type=2764,pace=line");
    sim::line_reader reader;
    for (const read_at& read : r.reads) {
      const std::string bytes = read.bytes;
      reader.take(*m, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), sim::MODULE_FORMAT, read.now,
                  r.in_delay);
    }
    EXPECT_EQ(times_of(*m), r.echoes) << r.name;
    // The last byte was taken a frame before its echo left.
    EXPECT_EQ(reader.wire_free, r.echoes.back() - FRAME) << r.name;
  }
}

TEST(pty_pacing_test, a_byte_is_written_its_delay_before_its_line_time) {
  struct row {
    const char* name;
    platform::micros out_delay;
    platform::micros written;
  };
  const platform::micros line_time = 10'000 + FRAME;  // the echo of a byte taken at 10 000
  const row rows[] = {
      {"no delay", 0, line_time},
      {"its delay before", 55, line_time - 55},
      {"at most the cap before", 5000, line_time - CAP},
  };
  for (const row& r : rows) {
    auto m = sim_test::make_module("type=2764,pace=line");
    m->receive('q', 10'000);
    sim::line_writer writer;
    ASSERT_EQ(writer.next_time(*m, r.out_delay), r.written) << r.name;
    writer.take_due(*m, sim::MODULE_FORMAT, r.written - 1, r.out_delay);
    EXPECT_TRUE(writer.unsent.empty()) << r.name;
    writer.take_due(*m, sim::MODULE_FORMAT, r.written, r.out_delay);
    EXPECT_EQ(std::string(writer.unsent.begin(), writer.unsent.end()), "q") << r.name;
    EXPECT_FALSE(writer.next_time(*m, r.out_delay)) << r.name;
  }
}

// At pace=fast the module's bytes are a microsecond apart; written early or
// not, they leave a frame apart, as a line carries them.
TEST(pty_pacing_test, written_early_the_bytes_stay_a_frame_apart) {
  auto m = sim_test::make_module("type=2764,pace=fast");
  m->receive('H', 5000);
  m->receive('r', 5001);
  sim::line_writer writer;
  std::vector<platform::micros> written;
  for (platform::micros now = 0; now < 20 * FRAME && !m->output().empty(); ++now) {
    const std::size_t before = writer.unsent.size();
    writer.take_due(*m, sim::MODULE_FORMAT, now, 60);
    for (std::size_t i = before; i < writer.unsent.size(); ++i) written.push_back(now);
  }
  ASSERT_EQ(std::string(writer.unsent.begin(), writer.unsent.end()), "HrORMEK SYS");
  EXPECT_EQ(written.front(), 5001 - 60);
  for (std::size_t i = 1; i < written.size(); ++i) EXPECT_EQ(written[i], written[i - 1] + FRAME) << "byte " << i;
}

}  // namespace
