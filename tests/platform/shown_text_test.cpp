// Text from settings, paths and files as it reaches a terminal or stderr:
// nothing in it can act on the terminal.
#include <gtest/gtest.h>

#include <string>

#include "platform/shown_text.h"

namespace {

// Well-formed UTF-8 passes unchanged unless it encodes a control: C2 9B is valid but means U+009B,
// so both bytes are shown as hex, while C2 A0, just past that range, is kept. In a malformed
// sequence each bad byte is escaped by itself and the ASCII around it survives, as in C3 followed
// by "A".
TEST(shown_text_test, controls_and_bytes_outside_utf8_are_shown_as_hex) {
  struct row {
    const char* name;
    // A std::string rather than a char pointer, so that the row with a NUL can give its length,
    // 11, and keep the bytes after it.
    std::string text;
    std::string shown;
  };
  const row rows[] = {
      {"printable ASCII", "/dev/ttyUSB0 a~", "/dev/ttyUSB0 a~"},
      {"C0 controls and DEL", std::string("a\0b\n\r\t\x1b[2J\x7f", 11), "a\\x00b\\x0a\\x0d\\x09\\x1b[2J\\x7f"},
      {"C1 CSI as UTF-8", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
      {"first and last C1", "\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
      {"lone C1 byte", "\x9b" "31m", "\\x9b31m"},
      {"Latin-1 byte alone", "caf\xe9", "caf\\xe9"},
      {"UTF-8 letters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"overlong three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"cut at the end", "a\xe2\x82", "a\\xe2\\x82"},
      {"lead then ASCII", "\xc3" "A", "\\xc3A"},
      {"OSC title", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
  };
  for (const row& r : rows) EXPECT_EQ(platform::shown_text(r.text), r.shown) << r.name;
}

}  // namespace
