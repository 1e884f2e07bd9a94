// The host queue of a line: one second of line time, paced, and what a
// flood sends beyond it is dropped as an overrun.
#include <optional>
#include <span>
#include <vector>

#include "pc_fixture.h"
#include "platform/pc/receive_queue.h"
#include "platform/scheduler.h"

namespace {

struct burst_row {
  std::uint32_t baud;
  std::size_t burst;
  std::size_t kept;
  bool overrun;
};

}  // namespace

TEST_F(pc_test, a_burst_past_one_second_of_line_time_keeps_exactly_that_second_and_overruns) {
  // 10 bits a byte: 960 bytes are one second at 9600 bit/s, 120 at 1200.
  const burst_row rows[] = {
      {9600, 959, 959, false}, {9600, 960, 960, false}, {9600, 961, 960, true},
      {9600, 5000, 960, true}, {1200, 120, 120, false}, {1200, 121, 120, true},
  };
  for (const burst_row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.baud << " bit/s, burst of " << row.burst);
    platform::receive_queue queue;
    queue.set_baud(row.baud);
    std::vector<std::uint8_t> bytes(row.burst);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    queue.add_burst(bytes, 0);
    std::size_t taken = 0;
    bool overrun = false;
    // Long after the burst, every kept byte's time has come.
    while (auto got = queue.take(10'000'000'000ull)) {
      EXPECT_EQ(got->byte, bytes[taken]) << "byte " << taken;
      overrun = overrun || got->overrun;
      ++taken;
    }
    EXPECT_EQ(taken, row.kept);
    EXPECT_EQ(overrun, row.overrun);
  }
}

// While a line naps, a sleeping wait need not wake for a queued byte before
// the nap's end; the byte still comes at its own time, and without the
// deferral a wait wakes for it on time. A byte due when it is read needs no
// wake-up: the service after the read takes it.
TEST_F(pc_test, a_deferred_wake_lets_a_wait_sleep_to_the_nap_end_but_the_byte_keeps_its_time) {
  struct defer_row {
    platform::micros defer;
    platform::micros wake;
  };
  // Two bytes read at 1000, the second due at 2041: its wake is its time,
  // or the deferral's end.
  for (const defer_row& row : {defer_row{0, 2041}, defer_row{8000, 8000}, defer_row{1500, 2041}}) {
    SCOPED_TRACE(row.defer);
    platform::reset_machine();
    platform::receive_queue queue;
    queue.defer_wakes_until(row.defer);
    const std::uint8_t bytes[] = {'x', 'y'};
    queue.add_burst(bytes, 1000);
    EXPECT_FALSE(platform::next_event_time());
    auto first = queue.take(1000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->time, 1000u);
    EXPECT_EQ(platform::next_event_time(), std::optional<platform::micros>(2041));
    EXPECT_EQ(platform::next_wake_time(), std::optional<platform::micros>(row.wake));
    EXPECT_FALSE(queue.take(2040));
    auto second = queue.take(2041);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->time, 2041u);
  }
}

// A nap after a look ends within 8 ms of the next batch's first byte, half
// a byte time after the last one due by then: that byte follows the last
// one queued, or comes after the look when the stream paused, and within a
// byte time of it when a burst is queued ahead.
TEST_F(pc_test, a_nap_ends_half_a_byte_time_after_the_last_byte_of_the_next_batch) {
  struct nap_row {
    const char* name;
    std::uint32_t baud;
    std::size_t queued;  // bytes read at 0, a burst
    platform::micros look;
    platform::micros end;
  };
  // 1041 us a byte at 9600 bit/s: the first byte and 7 more within 8 ms.
  // 8333 us at 1200: only the first, read half a byte time late.
  const nap_row rows[] = {
      {"nothing queued", 9600, 0, 5000, 5000 + 7 * 1041 + 520},
      {"one byte, looked at on time", 9600, 1, 0, 1041 + 7 * 1041 + 520},
      {"a burst stamped ahead of the look", 9600, 3, 0, 1041 + 7 * 1041 + 520},
      {"the stream paused", 9600, 1, 20'000, 20'000 + 7 * 1041 + 520},
      {"a slow line", 1200, 1, 0, 8333 + 4166},
  };
  for (const nap_row& row : rows) {
    SCOPED_TRACE(row.name);
    platform::reset_machine();
    platform::receive_queue queue;
    queue.set_baud(row.baud);
    const std::vector<std::uint8_t> bytes(row.queued, 'x');
    if (!bytes.empty()) queue.add_burst(bytes, 0);
    EXPECT_EQ(queue.nap_end(row.look), row.end);
  }
}
