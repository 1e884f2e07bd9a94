// A client that floods the module, or talks for hours, grows it no further
// than its bounds: the output queue overruns as a UART does, and the logs
// keep their tail.
#include <gtest/gtest.h>

#include <string>

#include "tests/simulator/sim_test_support.h"

namespace {

using namespace std::string_literals;

TEST(module_bounds_test, a_flood_overruns_the_output_queue_and_the_logs_keep_their_tail) {
  sim_test::pc_side pc("pace=line");
  // Nothing is taken meanwhile: every echo stays queued.
  const std::size_t flood = sim::OUTPUT_LIMIT + 2 * sim::LOG_TAIL;
  pc.send(std::string(flood, 'x'));

  EXPECT_EQ(pc.m->output().size(), sim::OUTPUT_LIMIT);
  EXPECT_LT(pc.m->command_log().size(), 2 * sim::LOG_TAIL);
  EXPECT_LT(pc.m->full_log().size(), 2 * sim::LOG_TAIL);
  // Every byte taken made one entry; what the tail lost is counted.
  EXPECT_EQ(pc.m->full_log_dropped() + pc.m->full_log().size(), sim::OUTPUT_LIMIT);
  EXPECT_EQ(pc.m->full_log().back(), "?78");

  // Once the queue has room the module answers as before.
  EXPECT_TRUE(pc.take_all() == std::string(sim::OUTPUT_LIMIT, 'x'));
  pc.send("Hr");
  EXPECT_EQ(pc.take_all(), "HrORMEK SYS");
  EXPECT_EQ(pc.m->command_log().back(), "Hr");
}

TEST(module_bounds_test, the_longest_reply_fits_the_output_queue) {
  sim_test::pc_side pc("pace=line,type=27256");
  pc.send("Xr\x80\x00"s);
  EXPECT_EQ(pc.take_all().size(), 4 + 32768 + 1 + 2);
}

}  // namespace
