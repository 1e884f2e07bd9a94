// JSON string literals are UTF-8 whatever bytes they are given.
#include <gtest/gtest.h>

#include "cli/json_writer.h"

namespace {

// Feeds json_string valid text, control characters and broken UTF-8, and compares the whole
// literal, quotes included. Well-formed sequences stay as they are, while each byte that belongs
// to none becomes the visible text \xHH, its backslash doubled for JSON.
TEST(json_writer, string_literals_are_always_utf8) {
  struct row {
    const char* what;
    std::string text;
    const char* literal;
  } rows[] = {
      {"plain", "dump.bin", R"("dump.bin")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"controls", std::string("a\x01\x1b\x7f", 4), R"("a\u0001\u001b\u007f")"},
      {"UTF-8 kept", "d\xC3\xA9mo \xE2\x82\xAC \xF0\x9F\x98\x80", "\"d\xC3\xA9mo \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"ISO-8859-1 letter", "d\xE9mo.bin", R"("d\\xE9mo.bin")"},
      {"lone continuation", "\x80", R"("\\x80")"},
      {"overlong slash", "\xC0\xAF", R"("\\xC0\\xAF")"},
      {"overlong three bytes", "\xE0\x80\xAF", R"("\\xE0\\x80\\xAF")"},
      {"surrogate", "\xED\xA0\x80", R"("\\xED\\xA0\\x80")"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", R"("\\xF4\\x90\\x80\\x80")"},
      {"cut short at the end", "ab\xE2\x82", R"("ab\\xE2\\x82")"},
      {"cut short by ASCII", "\xE2" "a", R"("\\xE2a")"},
  };
  // A broken sequence must not swallow what follows: in 0xE2 'a' the first byte is escaped and the
  // letter survives.
  for (const row& r : rows) EXPECT_EQ(json_string(r.text), r.literal) << r.what;
}

}  // namespace
