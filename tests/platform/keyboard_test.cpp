// The key queue, the scripted keyboard and the wait hook.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/scheduler.h"

namespace platform {
namespace {

// Checks the key queue from both ends: scripts, pushes, scheduled events and the wait hook put
// codes in, and read_key() takes them out in order. An extended key is two codes, 0 and then its
// scan code. When nothing is queued and the hook adds nothing, read_key() throws
// keyboard_exhausted.
class keyboard_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_machine();
  }
  void TearDown() override { reset_machine(); }
};

TEST_F(keyboard_test, scripted_keys_come_in_order_extended_as_zero_then_scan) {
  script_keys("a\r");
  script_extended(SCAN_F1);
  EXPECT_TRUE(key_available());
  // Three keys but four codes, as F1 counts twice.
  EXPECT_EQ(keys_waiting(), 4);
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(read_key(), 13);
  EXPECT_EQ(read_key(), 0);
  EXPECT_EQ(read_key(), SCAN_F1);
  EXPECT_FALSE(key_available());
  EXPECT_THROW(read_key(), keyboard_exhausted);
}

TEST_F(keyboard_test, typed_keys_beyond_fifteen_are_dropped_whole_with_a_bell) {
  // 14 plain keys and one extended key fill the 15 places with 16 codes.
  for (int i = 0; i < 14; ++i) push_key('a' + i);
  // The 15th key: two codes, one key.
  push_extended_key(SCAN_F1);
  int bells = bell_count();
  push_key('z');
  push_extended_key(SCAN_F2);
  // One bell for each dropped key, even one of two codes.
  EXPECT_EQ(bell_count(), bells + 2);
  EXPECT_EQ(keys_waiting(), 16);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(read_key(), 'a' + i);
  EXPECT_EQ(read_key(), 0);
  EXPECT_EQ(read_key(), SCAN_F1);
  // Room again: the next key is queued.
  push_extended_key(SCAN_F3);
  EXPECT_EQ(read_key(), 0);
  EXPECT_EQ(read_key(), SCAN_F3);
  EXPECT_FALSE(key_available());
}

TEST_F(keyboard_test, high_bytes_are_keys_not_negative_codes) {
  // In a signed char E9 is -23; it must be read as 233.
  script_keys("\xE9");
  EXPECT_EQ(read_key(), 0xE9);
}

TEST_F(keyboard_test, key_available_sees_keys_that_events_push) {
  // Due at 2000 microseconds, so only the second 1 ms pause reaches it.
  schedule_at(2000, [] { push_key('k'); });
  EXPECT_FALSE(key_available());
  pause_ms(1);
  EXPECT_FALSE(key_available());
  pause_ms(1);
  EXPECT_TRUE(key_available());
  EXPECT_EQ(read_key(), 'k');
}

TEST_F(keyboard_test, the_wait_hook_may_answer_what_it_sees_on_the_screen) {
  int calls = 0;
  set_key_wait_hook([&] {
    ++calls;
    if (screen_row(1).starts_with("Question")) push_extended_key(SCAN_ALT_F4);
  });
  // The screen is still blank, so the hook runs but pushes nothing.
  EXPECT_THROW(read_key(), keyboard_exhausted);
  EXPECT_EQ(calls, 1);
  write_text("Question");
  EXPECT_EQ(read_key(), 0);
  EXPECT_EQ(read_key(), SCAN_ALT_F4);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace platform
