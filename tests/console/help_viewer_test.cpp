// The help viewer paging through small generated help files.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/help_viewer.h"
#include "console_fixture.h"
#include "platform/keyboard.h"
#include "tests/support/file_contents.h"

namespace console_test {
namespace {

// Line k of page p: "P<p> L<k>" padded with dots to 80 characters, CR LF.
std::string help_text(int bytes) {
  // Whole pages are generated until there are enough bytes, then the text is cut to the exact
  // size, possibly in the middle of a line. With 500 bytes, six lines of 82 make 492 and the
  // remaining 8 are "P00 L06.", so seven rows show text.
  std::string text;
  for (int p = 0; static_cast<int>(text.size()) < bytes; ++p)
    for (int k = 0; k < HELP_PAGE_LINES; ++k) {
      char head[16];
      std::snprintf(head, sizeof head, "P%02d L%02d", p, k);
      std::string line = head;
      line.resize(80, '.');
      text += line + "\r\n";
    }
  text.resize(static_cast<std::size_t>(bytes));
  return text;
}

// Must keep the format used in help_text; the result is 7 characters long for the page and line
// numbers used here, which is why the tests read columns 1 to 7.
std::string line_head(int page, int line) {
  char head[16];
  std::snprintf(head, sizeof head, "P%02d L%02d", page, line);
  return head;
}

const std::string ESC_LABEL = "ESC : SORTIE DE L AIDE    ";
const std::string UP_LABEL = "HAUT : PAGE PRECEDENTE  ";
const std::string DOWN_LABEL = "BAS : PAGE SUIVANTE     ";

// The labels must not exceed 80 characters, or the unsigned subtraction wraps. All three together
// take 74 and leave 6 blanks.
std::string key_line(const std::string& labels) { return labels + std::string(80 - labels.size(), ' '); }

class help_viewer_test : public console_fixture {
 protected:
  // Runs the viewer with arrow presses ('u', 'd') and then ESC.
  void run(const std::string& arrows) {
    // Any letter other than 'u' counts as Down.
    for (char a : arrows) platform::script_extended(a == 'u' ? platform::SCAN_UP : platform::SCAN_DOWN);
    // ESC goes last because show_help keeps reading keys until it gets one; the whole session is
    // queued before the viewer starts.
    platform::script_keys("\x1b");
    show_help();
  }
};

TEST_F(help_viewer_test, pages_and_key_lines) {
  struct row {
    const char* name;
    int bytes;
    std::string arrows;
    int page_on_row_1;   // the page whose line 0 shows on row 1
    int rows_of_page;    // rows 1.. of that page; the rows below show page_below
    int page_below;      // -1: blank
    std::string labels;
  };
  // A page is 23 lines of 82 bytes, 1886 in all. With 3 * 1886 + 100 bytes, page 3 has one full
  // line and 18 characters of a second, and the rows below still show page 2, because turning a
  // page does not clear them. Arrow presses beyond either end are not remembered: "ddddduuuuu"
  // moves three pages down and three up, and "dddu" on a text ending in page 2 lands on page 1.
  const row rows[] = {
      {"short file, page 0 only", 500, "", 0, 7, -1, ESC_LABEL},
      {"three pages and a bit, page 3", 3 * 1886 + 100, "ddd", 3, 2, 2, ESC_LABEL + UP_LABEL},
      {"middle page", 3 * 1886 + 100, "dd", 2, 23, -1, ESC_LABEL + UP_LABEL + DOWN_LABEL},
      {"down then up", 3 * 1886 + 100, "ddu", 1, 23, -1, ESC_LABEL + UP_LABEL + DOWN_LABEL},
      {"back to page 0", 3 * 1886 + 100, "ddddduuuuu", 0, 23, -1, ESC_LABEL + DOWN_LABEL},
      {"exactly one page: page 1 is empty", 1886, "d", 0, 23, -1, ESC_LABEL + UP_LABEL},
      {"up on page 0 does nothing", 2 * 1886, "u", 0, 23, -1, ESC_LABEL + DOWN_LABEL},
      {"down on the last page does nothing", 2 * 1886 + 82, "ddd", 2, 1, 1, ESC_LABEL + UP_LABEL},
      {"down past the last page, then up: the page before it", 2 * 1886 + 82, "dddu", 1, 23, -1,
       ESC_LABEL + UP_LABEL + DOWN_LABEL},
  };
  for (const row& r : rows) {
    // Rows with page_below -1 and a short page expect blanks under the text, so nothing of the
    // previous row's screen may remain.
    platform::reset_console();
    platform::reset_keyboard();
    write_file("ORMEKDOS.HLP", help_text(r.bytes));
    run(r.arrows);
    for (int y = 1; y <= 23; ++y) {
      const std::string shown = cells_text(y, 1, 7);
      if (y <= r.rows_of_page) {
        EXPECT_EQ(shown, line_head(r.page_on_row_1, y - 1)) << r.name << ", row " << y;
      } else if (r.page_below >= 0) {
        EXPECT_EQ(shown, line_head(r.page_below, y - 1)) << r.name << ", row " << y;
      } else {
        EXPECT_EQ(shown, "       ") << r.name << ", row " << y;
      }
    }
    EXPECT_EQ(platform::screen_row(24), key_line(r.labels)) << r.name;
    EXPECT_EQ(platform::current_attribute(), 0x17) << r.name;
    EXPECT_TRUE(attr_span(1, 1, 80, 0x17)) << r.name;
  }
}

// The final 100 bytes are one line of 82 and 18 more, so row 2 gets 7 characters of heading and 11
// dots. The other 62 columns are dots left from page 2.
TEST_F(help_viewer_test, last_partial_line_stops_at_the_end_of_the_text) {
  write_file("ORMEKDOS.HLP", help_text(3 * 1886 + 100));
  run("ddd");
  EXPECT_EQ(cells_text(1, 1, 80), line_head(3, 0) + std::string(73, '.'));
  EXPECT_EQ(cells_text(2, 1, 18), line_head(3, 1) + std::string(11, '.'));
  EXPECT_EQ(cells_text(2, 19, 80), std::string(62, '.')) << "the rest of row 2 keeps page 2";
  EXPECT_EQ(cells_text(3, 1, 7), line_head(2, 2));
}

TEST_F(help_viewer_test, page_twenty_is_read_from_its_own_position) {
  std::string text = help_text(21 * 1886);
  // Page 20 starts at 20 * 1886 = 37720. The replacement is 9 characters for 9, so the offsets
  // behind it do not shift.
  text.replace(37720, 9, "PAGE 20 %");
  write_file("ORMEKDOS.HLP", text);
  run(std::string(20, 'd'));
  EXPECT_EQ(cells_text(1, 1, 9), "PAGE 20 %") << "a per-cent sign is shown as it is";
  // Page 20 is the last one with text, but it is completely full, and a full page still offers the
  // next one, as in the case of exactly one page.
  EXPECT_EQ(platform::screen_row(24), key_line(ESC_LABEL + UP_LABEL + DOWN_LABEL));
}

TEST_F(help_viewer_test, nul_byte_ends_its_line) {
  std::string text = help_text(1886);
  text[82 + 10] = '\0';
  write_file("ORMEKDOS.HLP", text);
  run("");
  EXPECT_EQ(cells_text(2, 1, 10), "P00 L01...");
  EXPECT_EQ(cells_text(2, 11, 80), std::string(70, ' '));
  EXPECT_EQ(cells_text(3, 1, 7), "P00 L02");
}

TEST_F(help_viewer_test, only_escape_leaves_and_other_keys_redraw_nothing) {
  write_file("ORMEKDOS.HLP", help_text(3 * 1886));
  std::vector<std::uint64_t> generations;
  int waits = 0;
  // The hook runs at each wait, notes the screen generation and queues one key. The first value
  // belongs to the drawn page, and each later one shows whether the key before it caused a redraw;
  // Up counts as ignored here because page 0 is showing.
  platform::set_key_wait_hook([&] {
    generations.push_back(platform::screen_generation());
    switch (waits++) {
      case 0: platform::script_keys("a"); break;
      case 1: platform::script_keys("\r"); break;
      case 2: platform::script_extended(platform::SCAN_F2); break;
      case 3: platform::script_extended(platform::SCAN_UP); break;
      case 4: platform::script_keys("\x1b"); break;
      default: break;
    }
  });
  show_help();
  // Five waits mean that the first four keys did not leave the viewer and ESC did. It is an
  // assertion because the loop below compares with element 0.
  ASSERT_EQ(generations.size(), 5u);
  for (std::size_t i = 1; i < generations.size(); ++i) EXPECT_EQ(generations[i], generations[0]) << "key " << i;
  EXPECT_EQ(platform::keys_waiting(), 0);
}

TEST_F(help_viewer_test, missing_file_returns_at_once_on_a_clean_screen) {
  // Leaves text and a different colour behind, so that the checks prove the screen is cleared even
  // when there is no file to show.
  platform::set_attribute(0x4E);
  platform::print("OLD");
  platform::script_keys("k");
  show_help();
  EXPECT_EQ(platform::keys_waiting(), 1) << "no key is read";
  EXPECT_EQ(platform::screen_row(1), std::string(80, ' '));
  EXPECT_TRUE(attr_span(1, 1, 80, 0x17));
  EXPECT_EQ(platform::current_attribute(), 0x17);
}

TEST_F(help_viewer_test, the_built_help_file_shows_every_character_as_itself_and_no_empty_last_page) {
  const std::string text = test_support::read_file(ORMEK_HELP_FILE);
  ASSERT_GT(text.size(), 2u * HELP_PAGE_BYTES);
  // Steps by whole lines but looks at 80 characters, which keeps the CR LF at the end out of the
  // check.
  for (std::size_t start = 0; start < text.size(); start += HELP_LINE_BYTES) {
    const std::string shown = text.substr(start, 80);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // Where char is signed, bytes from 0x80 up would be negative and fail the range comparisons.
      const auto c = static_cast<unsigned char>(shown[i]);
      // Control bytes and 0x80-0x9F, 0xB0-0xDF appear as code page 437 glyphs (0xC9 as a frame corner).
      EXPECT_TRUE((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0xB0) || c >= 0xE0)
          << "page " << start / HELP_PAGE_BYTES << ", line " << start % HELP_PAGE_BYTES / HELP_LINE_BYTES
          << ", column " << i + 1 << ": byte " << int{c};
    }
  }

  // Page down to the end: the last page offered still shows a page of its own.
  std::filesystem::copy_file(ORMEK_HELP_FILE, dir / "ORMEKDOS.HLP");
  std::vector<std::string> first_rows;
  platform::set_key_wait_hook([&] {
    first_rows.push_back(platform::screen_row(1));
    const bool more = platform::screen_row(24).find(DOWN_LABEL) != std::string::npos;
    // The limit ends the paging after 100 pages if the Down label never disappears.
    if (more && first_rows.size() < 100)
      platform::script_extended(platform::SCAN_DOWN);
    else
      platform::script_keys("\x1b");
  });
  show_help();
  ASSERT_GE(first_rows.size(), 2u);
  // An empty page writes no text and leaves the previous page standing, so it would show up here
  // as two equal first rows.
  EXPECT_NE(first_rows.back(), first_rows[first_rows.size() - 2]) << "the last page repeats the one before";
}

}  // namespace
}  // namespace console_test
