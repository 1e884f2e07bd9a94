// The injected faults, one row each, set by option text or at run time;
// the type and the version as the module reports them.
#include <gtest/gtest.h>

#include "tests/simulator/sim_test_support.h"

using namespace std::string_literals;
using sim_test::pc_side;
using sim_test::shown;

namespace {

struct fault_row {
  const char* options;
  std::string input;
  std::string output;
};

const fault_row FAULTS[] = {
    {"type=2764", "I", "I3OK"},
    {"type=27128", "I", "I4OK"},
    {"version=2.99609375", "V", "V\xFF\x02OK"s},
    {"silent_after=3", "HrV", "HrO"},
    {"bad_echo=1", "Zi", "zIOK"},
    {"bad_ack=first", "Zi", "ZiXK"},
    {"bad_ack=second", "M0", "M0OX"},
    {"bad_ack=both", "J1", "J1XX"},
    {"bad_sum=1", "Xr\x00\x03"s, "Xr\x00\x03" "abc'OK"s},
    {"bad_sum=1", "Yw\x00\x01\x10"s, "Yw\x00\x01\x10\x11OK"s},
    {"type_reply=6", "I", "I6OK"},
    {"type_reply=0x41", "I", "IAOK"},
    {"dest_never_blank=1", "Yb\x80\x00\xFF"s, "Yb\x80\x00\xFF" "B\x00\x00\xFF\xFF\x01"s},
    // Row 60 stays programmed until the second erase.
    {"mach_erases=2", "Z0ZbZ0Zb", "Z0OKZbB\x3C\x00\x00\x0F\x48Z0OKZbG"s},
    {"mach_erases=0", "Z0Z0Z0Zb", "Z0OKZ0OKZ0OKZbB\x3C\x00\x00\x0F\x48"s},
};

TEST(sim_faults_test, each_fault_changes_the_reply) {
  for (const auto& row : FAULTS) {
    pc_side pc(row.options);
    std::copy_n("abc", 3, pc.m->source().begin());
    pc.send(row.input);
    EXPECT_EQ(shown(pc.take_all()), shown(row.output)) << row.options;
  }
}

TEST(sim_faults_test, delayed_reply_comes_later_but_not_the_echo) {
  pc_side normal;
  pc_side late("delay=250");
  normal.send("Zi");
  late.send("Zi");
  EXPECT_EQ(late.m->output()[1].time, normal.m->output()[1].time);
  // D ms after the command has arrived, where it would have followed the echo.
  EXPECT_EQ(normal.m->output()[2].time, normal.t + 2 * normal.m->byte_time());
  EXPECT_EQ(late.m->output()[2].time, late.t + 250'000 + late.m->byte_time());
}

TEST(sim_faults_test, faults_change_at_run_time) {
  pc_side pc;
  pc.send("Zi");
  pc.m->fault_settings().bad_ack_second = true;
  pc.send("Zi");
  pc.m->fault_settings() = sim::faults{};
  pc.m->fault_settings().silent_after = pc.m->output().size() + 1;
  pc.send("Zi");
  EXPECT_EQ(pc.take_all(), "ZiOKZiOXZ");
}

}  // namespace
