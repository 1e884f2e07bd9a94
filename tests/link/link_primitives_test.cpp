// The byte exchange with the module: the time limit, the acknowledgement,
// echoed commands and words.
#include <string>

#include "link_fixture.h"

namespace link_test {
namespace {

using link_primitives = link_fixture;

TEST_F(link_primitives, a_byte_is_taken_up_to_five_seconds_then_the_wait_fails) {
  struct row {
    std::uint32_t arrives_ms;
    bool accepted;
  };
  // A byte at exactly 5000 ms is still taken and one at 5002 ms is too late. The last row shows
  // that the wait ends at the limit however late the byte is.
  const row rows[] = {{0, true}, {4900, true}, {5000, true}, {5002, false}, {60000, false}};
  for (const row& r : rows) {
    // Every row starts with a fresh machine, so a late byte from one row cannot reach the next.
    SetUp();
    scripted_line& module = open_link();
    module.arrive("O", r.arrives_ms);
    std::uint32_t t0 = platform::millis();
    if (r.accepted) {
      EXPECT_EQ(link_receive(), 'O') << "arriving after " << r.arrives_ms << " ms";
    } else {
      EXPECT_THROW(link_receive(), link_timeout) << "arriving after " << r.arrives_ms << " ms";
      std::uint32_t waited = platform::millis() - t0;
      EXPECT_GT(waited, 5000u) << r.arrives_ms;
      EXPECT_LE(waited, 5002u) << r.arrives_ms;
    }
    TearDown();
  }
}

TEST_F(link_primitives, the_acknowledgement_shows_one_frame_per_wrong_byte_and_reads_both) {
  struct row {
    const char* reply;
    int frames;
  };
  const row rows[] = {{"OK", 0}, {"OX", 1}, {"XK", 1}, {"KO", 2}};
  for (const row& r : rows) {
    SetUp();
    scripted_line& module = open_link();
    module.arrive(std::string(r.reply) + "n", 1);
    // Each error frame uses up one key. With "KO" both bytes are wrong, so two frames take two of
    // the three keys and one is left. The keys must be queued beforehand, as nobody is there to
    // press one.
    platform::script_keys("   ");
    link_expect_ok();
    EXPECT_EQ(platform::bell_count(), r.frames) << r.reply;
    EXPECT_EQ(platform::keys_waiting(), 3 - r.frames) << r.reply;
    if (r.frames > 0) {
      EXPECT_NE(platform::screen_row(23).find("Erreur de communication"), std::string::npos) << r.reply;
    }
    // Both bytes were taken: the next one is the byte after them.
    EXPECT_EQ(link_receive(), 'n') << r.reply;
    TearDown();
  }
}

TEST_F(link_primitives, a_wrong_echo_goes_unremarked_and_the_exchange_stays_in_step) {
  scripted_line& module = open_link();
  // Each echo comes back with one bit flipped, 'M' (0x4D) as 0x6D. The echo is read and dropped
  // without a comparison, so the "OK" is still next in line.
  module.echo_xor = 0x20;
  module.answer("M0", "OK");
  link_command("M0");
  link_expect_ok();
  EXPECT_EQ(module.sent_text(), "M0");
  EXPECT_EQ(platform::bell_count(), 0);
}

TEST_F(link_primitives, a_command_waits_drops_old_bytes_then_sends_each_byte_after_its_echo) {
  scripted_line& module = open_link();
  // If these bytes stayed, "s" and "t" would pass for the two echoes and "a" and "l" for the
  // acknowledgement, giving two error frames.
  leave_in_ring(module, "stale");
  module.answer("Zi", "OK");
  std::uint32_t t0 = platform::millis();
  link_command("Zi");
  ASSERT_EQ(module.sent_text(), "Zi");
  // sent_at is in microseconds and t0 in milliseconds; the first byte may leave only after a 10 ms
  // pause.
  EXPECT_GE(module.sent_at[0], (t0 + 10) * 1000u);
  link_expect_ok();
  EXPECT_EQ(platform::bell_count(), 0);
}

TEST_F(link_primitives, a_command_byte_flushes_without_the_pause) {
  scripted_line& module = open_link();
  leave_in_ring(module, "stale");
  module.answer("I", "4");
  // Less than 2 ms rules out the 10 ms pause of link_command. The '4' read next shows that both
  // the old bytes and the echo are gone.
  EXPECT_LT(elapsed_ms([] { link_command_byte('I'); }), 2u);
  EXPECT_EQ(link_receive(), '4');
}

TEST_F(link_primitives, a_word_goes_high_byte_first_each_byte_after_the_previous_echo) {
  scripted_line& module = open_link();
  link_send_word(0x8000);
  // The length is given because the low byte is zero and would end a plain C string.
  EXPECT_EQ(module.sent_text(), std::string("\x80\x00", 2));
  EXPECT_THROW(link_receive(), link_timeout);  // both echoes were read

  // Without an echo the low byte never goes out.
  SetUp();
  scripted_line& mute = open_link();
  mute.echo = false;
  // The wait for the echo of 0x80 times out, and the exception leaves before 0x00 is sent.
  EXPECT_THROW(link_send_word(0x8000), link_timeout);
  EXPECT_EQ(mute.sent_text(), "\x80");
  TearDown();
}

TEST_F(link_primitives, a_slow_text_is_paced_and_leaves_its_echoes_in_the_ring) {
  scripted_line& module = open_link();
  // Four bytes at 5 ms make 20 ms, so the pause follows the last byte too; gaps between the bytes
  // alone would give 15.
  EXPECT_GE(elapsed_ms([] { link_send_slow("Fe1x"); }), 20u);
  ASSERT_EQ(module.sent_text(), "Fe1x");
  for (int i = 1; i < 4; ++i) EXPECT_GE(module.sent_at[i] - module.sent_at[i - 1], 5000u) << i;
  // Unlike link_command, the slow send reads no echoes; the caller has to take or drop them.
  for (char c : std::string("Fe1x")) EXPECT_EQ(link_receive(), c);
}

TEST_F(link_primitives, an_exchange_returns_the_byte_received_next) {
  scripted_line& module = open_link();
  module.echo_xor = 0xFF;
  // The result is whatever arrives, not the byte sent: 0x12 with all bits flipped is 0xED.
  EXPECT_EQ(link_exchange(0x12), 0xED);
  EXPECT_EQ(module.sent_text(), "\x12");
}

}  // namespace
}  // namespace link_test
