// Terminal byte sequences to DOS key codes, and the lone Escape's timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/terminal_keys.h"

namespace platform {
namespace {

using codes = std::vector<int>;

// An extended key reaches the sink as two separate codes, a zero and then the scan code, so
// ext(SCAN_UP) is {0, SCAN_UP}.
codes ext(int scan) { return {0, scan}; }

// Both objects append to the same list, so a test feeds one of them. The decoder gets bytes alone
// and has no notion of time, while terminal_keys also takes the time they were read and settles an
// unfinished Escape by the machine's clock. The reset before a test puts that clock back to
// virtual time zero.
class key_decoder_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_machine(); }
  void TearDown() override { reset_machine(); }
  // Declared before the two objects whose callbacks write to it, so it is destroyed after them.
  codes seen;
  key_decoder decoder{[this](int code) { seen.push_back(code); }};
  terminal_keys keys{[this](int code) { seen.push_back(code); }};
};

// Modifiers follow xterm's numbering, one plus a bit mask of shift 1, alt 2 and ctrl 4. So 3 is
// alt and 4 is alt with shift, which both turn F4 into SCAN_ALT_F4, while 5 is ctrl alone and
// leaves plain F4.
TEST_F(key_decoder_test, sequences_decode_to_key_codes) {
  struct row {
    const char* name;
    // A std::string, so that rows holding a NUL can give their length; built from the bare literal
    // they would stop at the first NUL. Some literals are cut in two because a hex escape would
    // otherwise take a following letter such as 'a' as another digit.
    std::string bytes;
    codes expected;
  } rows[] = {
      {"letters", "aZ ~", {'a', 'Z', ' ', '~'}},
      {"enter CR", "\r", {13}},
      {"enter LF", "\n", {13}},
      {"backspace DEL", "\x7f", {8}},
      {"backspace BS", "\b", {8}},
      {"tab", "\t", {9}},
      {"control byte", "\x01", {1}},
      {"NUL is Ctrl+2", std::string("\0", 1), ext(3)},
      {"NUL does not take the next key as a scan code", std::string("\0H\0;", 4), {0, 3, 'H', 0, 3, ';'}},
      {"NUL ends a sequence and counts", std::string("\x1b[1\0" "a", 5), {0, 3, 'a'}},
      {"NUL after an Escape is swallowed with it", std::string("\x1b\0" "b", 3), {'b'}},
      {"UTF-8 e acute", "\xC3\xA9", {0xE9}},
      {"UTF-8 a grave", "\xC3\xA0", {0xE0}},
      {"UTF-8 outside Latin-1 dropped", "\xE2\x82\xAC" "a", {'a'}},
      {"broken UTF-8 dropped", "\xC3" "a", {'a'}},
      {"stray continuation dropped", "\xA9" "a", {'a'}},
      {"xterm up", "\x1b[A", ext(SCAN_UP)},
      {"xterm down", "\x1b[B", ext(SCAN_DOWN)},
      {"xterm right", "\x1b[C", ext(SCAN_RIGHT)},
      {"xterm left", "\x1b[D", ext(SCAN_LEFT)},
      {"xterm home", "\x1b[H", ext(SCAN_HOME)},
      {"xterm end", "\x1b[F", ext(SCAN_END)},
      {"application up", "\x1bOA", ext(SCAN_UP)},
      {"application left", "\x1bOD", ext(SCAN_LEFT)},
      {"application home", "\x1bOH", ext(SCAN_HOME)},
      {"application end", "\x1bOF", ext(SCAN_END)},
      {"application enter", "\x1bOM", {13}},
      {"ctrl up", "\x1b[1;5A", ext(SCAN_UP)},
      {"shift down", "\x1b[1;2B", ext(SCAN_DOWN)},
      {"F1 SS3", "\x1bOP", ext(SCAN_F1)},
      {"F2 SS3", "\x1bOQ", ext(SCAN_F2)},
      {"F3 SS3", "\x1bOR", ext(SCAN_F3)},
      {"F4 SS3", "\x1bOS", ext(SCAN_F4)},
      {"F1 CSI", "\x1b[P", ext(SCAN_F1)},
      {"F1 VT220", "\x1b[11~", ext(SCAN_F1)},
      {"F2 VT220", "\x1b[12~", ext(SCAN_F2)},
      {"F3 VT220", "\x1b[13~", ext(SCAN_F3)},
      {"F4 VT220", "\x1b[14~", ext(SCAN_F4)},
      {"F5", "\x1b[15~", ext(SCAN_F5)},
      {"F6", "\x1b[17~", ext(SCAN_F6)},
      {"F7", "\x1b[18~", ext(SCAN_F7)},
      {"F8", "\x1b[19~", ext(SCAN_F8)},
      {"F9", "\x1b[20~", ext(SCAN_F9)},
      {"F10", "\x1b[21~", ext(SCAN_F10)},
      {"F11", "\x1b[23~", ext(SCAN_F11)},
      {"F12", "\x1b[24~", ext(SCAN_F12)},
      {"shift F5", "\x1b[15;2~", ext(SCAN_F5)},
      {"Linux F1", "\x1b[[A", ext(SCAN_F1)},
      {"Linux F2", "\x1b[[B", ext(SCAN_F2)},
      {"Linux F3", "\x1b[[C", ext(SCAN_F3)},
      {"Linux F4", "\x1b[[D", ext(SCAN_F4)},
      {"Linux F5", "\x1b[[E", ext(SCAN_F5)},
      {"home VT220", "\x1b[1~", ext(SCAN_HOME)},
      {"insert", "\x1b[2~", ext(SCAN_INSERT)},
      {"delete", "\x1b[3~", ext(SCAN_DELETE)},
      {"end VT220", "\x1b[4~", ext(SCAN_END)},
      {"page up", "\x1b[5~", ext(SCAN_PAGE_UP)},
      {"page down", "\x1b[6~", ext(SCAN_PAGE_DOWN)},
      {"rxvt home", "\x1b[7~", ext(SCAN_HOME)},
      {"rxvt end", "\x1b[8~", ext(SCAN_END)},
      {"rxvt shift F2", "\x1b[12$", ext(SCAN_F2)},
      {"rxvt ctrl delete", "\x1b[3^", ext(SCAN_DELETE)},
      {"ctrl page down", "\x1b[6;5~", ext(SCAN_PAGE_DOWN)},
      {"shift tab", "\x1b[Z", ext(SCAN_SHIFT_TAB)},
      {"alt F4 xterm", "\x1b[1;3S", ext(SCAN_ALT_F4)},
      {"alt F4 VT220", "\x1b[14;3~", ext(SCAN_ALT_F4)},
      {"alt shift F4", "\x1b[1;4S", ext(SCAN_ALT_F4)},
      {"alt F4 SS3 modifier", "\x1bO3S", ext(SCAN_ALT_F4)},
      {"ctrl F4 stays F4", "\x1b[1;5S", ext(SCAN_F4)},
      {"alt F5 stays F5", "\x1b[15;3~", ext(SCAN_F5)},
      {"unknown CSI swallowed", "\x1b[99~x", {'x'}},
      {"unknown final swallowed", "\x1b[2;7q" "y", {'y'}},
      {"private CSI swallowed", "\x1b[?1;2c" "z", {'z'}},
      {"number before a letter swallowed", "\x1b[5A" "a", {'a'}},
      {"unknown SS3 swallowed", "\x1bOz" "b", {'b'}},
      {"unknown Linux form swallowed", "\x1b[[Z" "c", {'c'}},
      {"alt letter swallowed", "\x1bx" "d", {'d'}},
      {"escape inside a sequence restarts", "\x1b[1\x1b[B", ext(SCAN_DOWN)},
      {"control byte ends a sequence", "\x1b[1\r", {13}},
      {"double escape gives one escape key", "\x1b\x1b[A", {27, 0, SCAN_UP}},
      {"keys after keys", "a\x1b[Ab\x1bOPc", {'a', 0, SCAN_UP, 'b', 0, SCAN_F1, 'c'}},
  };
  for (const row& r : rows) {
    // Only the list is emptied. The decoder goes on from row to row, as it would on a live
    // terminal.
    seen.clear();
    decoder.feed(r.bytes);
    EXPECT_EQ(seen, r.expected) << r.name;
    // Swallowed and broken input must also leave the decoder at rest, or its remains would eat the
    // first bytes of the next row.
    EXPECT_FALSE(decoder.pending()) << r.name;
  }
}

TEST_F(key_decoder_test, an_overlong_sequence_is_dropped_not_delivered) {
  // The closing '~' must vanish along with the forty digits: giving up on the length alone would
  // let the tail through as typed keys. Only 'q', after the final byte, is a key.
  decoder.feed("\x1b[" + std::string(40, '1') + "~q");
  EXPECT_EQ(seen, codes{'q'});
}

// The cuts fall after the Escape, inside the parameters and between the two bytes of one UTF-8
// character, so the state has to outlive a call to feed. C3 A9 gives 3 * 64 + 41 = 233, which is
// 0xE9.
TEST_F(key_decoder_test, a_sequence_split_across_reads_still_decodes) {
  decoder.feed("\x1b");
  decoder.feed("[1");
  decoder.feed(";3S");
  decoder.feed("\xC3");
  decoder.feed("\xA9");
  EXPECT_EQ(seen, (codes{0, SCAN_ALT_F4, 0xE9}));
}

TEST_F(key_decoder_test, a_lone_escape_becomes_the_escape_key_after_50_ms) {
  keys.feed("\x1b", now_us());
  EXPECT_TRUE(keys.pending());
  // The clock is virtual, so this moves it by 49,000 microseconds without sleeping and runs the
  // events that fall due on the way.
  pause_ms(49);
  EXPECT_TRUE(seen.empty());
  // A byte within the 50 ms continues the sequence and restarts the wait.
  keys.feed("[", now_us());
  // Now 98 ms after the Escape but 49 ms after the bracket; a wait counted from the Escape would
  // have ended by here.
  pause_ms(49);
  EXPECT_TRUE(seen.empty());
  keys.feed("B", now_us());
  EXPECT_EQ(seen, ext(SCAN_DOWN));

  seen.clear();
  micros start = now_us();
  keys.feed("\x1b", start);
  // No further byte is fed: the key has to come from a timer that runs inside this wait.
  pause_ms(60);
  EXPECT_EQ(seen, codes{27});
  EXPECT_FALSE(keys.pending());
}

// A program busy past the 50 ms runs no timer; what it reads then, stamped
// later, is a key of its own, not the rest of the sequence.
TEST_F(key_decoder_test, a_byte_read_after_the_50_ms_does_not_join_a_pending_escape) {
  const micros start = now_us();
  keys.feed("\x1b", start);
  // No wait separates the two feeds, so no timer has run and the stamps alone decide. A gap of
  // exactly LONE_ESCAPE_US already counts as expired; had 'x' joined the Escape, both would have
  // been swallowed as an alt letter.
  keys.feed("x", start + LONE_ESCAPE_US);
  EXPECT_EQ(seen, (codes{27, 'x'}));
  seen.clear();
  keys.feed("\x1b", start + 2 * LONE_ESCAPE_US);
  // One microsecond short of the limit after the second Escape, so these bytes still complete the
  // arrow key.
  keys.feed("[A", start + 3 * LONE_ESCAPE_US - 1);
  EXPECT_EQ(seen, ext(SCAN_UP));
}

// Unlike a lone Escape, a sequence that has begun yields no key 27 when its time runs out.
TEST_F(key_decoder_test, an_unfinished_sequence_times_out_silently) {
  keys.feed("\x1b[1;", now_us());
  pause_ms(60);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(keys.pending());
  // Had the old prefix survived, this letter would be taken as its final byte instead of a key.
  keys.feed("A", now_us());
  EXPECT_EQ(seen, codes{'A'});
}

TEST_F(key_decoder_test, the_program_sink_queues_keys_for_read_key) {
  terminal_keys to_queue([](int code) { push_key(code); });
  to_queue.feed("\x1b[21~\x1b", now_us());
  // F10 was queued during the feed, but the trailing Escape is queued only at the end of this
  // wait, whose last instant is exactly its deadline.
  pause_ms(50);
  EXPECT_EQ(read_key(), 0);
  EXPECT_EQ(read_key(), SCAN_F10);
  EXPECT_EQ(read_key(), 27);
  EXPECT_EQ(keys_waiting(), 0);
}

}  // namespace
}  // namespace platform
