// The text screen kit, read back from the cell screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "screen/screen_kit.h"
#include "tests/support/screen_text.h"

namespace {

// Runs the screen kit against a simulated console and keyboard, then compares single cells, their
// attributes and the count of painted bar cells with expected values. Keys are scripted before a
// call that reads them, so no test waits for a person. Console, keyboard and the program's own
// state are shared by everything here, which is why the fixture resets them before each test and
// table-driven cases reset the console again for each row. Coordinates are one-based, x before y,
// except in the text and attribute helpers, which take the row first.
class screen_kit_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program();
    platform::reset_machine();
  }
  void TearDown() override { platform::reset_machine(); }
};

using test_support::cells_text;

// Both ends are included, so a fully matching range gives last - first + 1. A range whose last
// column lies before its first gives 0, which the empty answer in the prompt test relies on.
int count_attr(int y, int first, int last, std::uint8_t attr) {
  int n = 0;
  for (int x = first; x <= last; ++x) n += platform::screen_cell(x, y).attr == attr;
  return n;
}

// The size arguments are distances to the far edge, not cell counts: 5 + 10 puts the right side in
// column 15 and 3 + 4 puts the bottom in row 7. The X written beforehand must survive, since the
// box draws only its border.
TEST_F(screen_kit_test, draw_box_puts_lines_corners_and_leaves_inside_alone) {
  platform::move_cursor(10, 5);
  platform::write_text("X");
  draw_box(5, 3, 10, 4, "");
  struct { int x, y; std::uint8_t ch; } cells[] = {
      {5, 3, 0xC9}, {15, 3, 0xBB}, {5, 7, 0xC8}, {15, 7, 0xBC},
      {6, 3, 0xCD}, {14, 3, 0xCD}, {6, 7, 0xCD}, {14, 7, 0xCD},
      {5, 4, 0xBA}, {5, 6, 0xBA}, {15, 4, 0xBA}, {15, 6, 0xBA},
      {10, 5, 'X'}, {4, 3, ' '}, {16, 3, ' '}, {5, 8, ' '}, {5, 2, ' '},
  };
  for (const auto& c : cells) {
    const auto& got = platform::screen_cell(c.x, c.y);
    EXPECT_EQ(got.ch, c.ch) << "cell " << c.x << "," << c.y;
    // The blanks outside and the X inside are not drawn by the box, so their attribute is not its
    // concern.
    if (c.ch != ' ' && c.ch != 'X') {
      EXPECT_EQ(got.attr, ATTR_FRAME) << "cell " << c.x << "," << c.y;
    }
  }
}

// The first column is 40 less half the length, rounded down: 6 characters start at 40 - 3 = 37,
// and 77 at 40 - 38 = 2, right beside the corner. A title of 78 is cut to its last 77 characters,
// so the leading b disappears.
TEST_F(screen_kit_test, titles_are_centred_and_long_ones_lose_their_head) {
  const std::string long77(77, 'a');
  const std::string long78 = "b" + std::string(77, 'c');
  struct { const char* name; std::string title; int first_column; std::string shown; } rows[] = {
      {"six characters", "Erreur", 37, "Erreur"},
      {"77 characters shown whole", long77, 2, long77},
      {"78 characters lose the first", long78, 2, std::string(77, 'c')},
      {"one character", "Z", 40, "Z"},
  };
  for (const auto& row : rows) {
    platform::reset_console();
    status_box(row.title.c_str());
    const int last = row.first_column + static_cast<int>(row.shown.size()) - 1;
    EXPECT_EQ(cells_text(22, row.first_column, last), row.shown) << row.name;
    EXPECT_EQ(count_attr(22, row.first_column, last, ATTR_TITLE), static_cast<int>(row.shown.size())) << row.name;
    // Only a title starting in column 2 touches the left corner; otherwise the cell before it must
    // still be the horizontal line.
    EXPECT_EQ(platform::screen_cell(row.first_column - 1, 22).ch, row.first_column - 1 == 1 ? 0xC9 : 0xCD)
        << row.name;
    EXPECT_EQ(platform::screen_cell(last + 1, 22).ch, last + 1 == 80 ? 0xBB : 0xCD) << row.name;
  }
}

// The second box must wipe the first one's title, both its characters and its attribute, corners
// included.
TEST_F(screen_kit_test, empty_title_leaves_top_line_unbroken) {
  status_box("OLD TITLE");
  status_box("");
  EXPECT_EQ(cells_text(22, 2, 79), std::string(78, '\xCD'));
  EXPECT_EQ(count_attr(22, 1, 80, ATTR_FRAME), 80);
}

// A full bar leaves 77 cells counted as painted. Status text has to remove the title, blank the
// rest of the row and set that count back to 0.
TEST_F(screen_kit_test, status_text_after_full_bar_starts_afresh) {
  status_box("PROGRESSION");
  progress_bar(31, 31);
  EXPECT_EQ(the_program().screen_kit.bar_cells, 77);
  status_text("FINI");
  EXPECT_EQ(cells_text(22, 2, 79), std::string(78, '\xCD'));
  EXPECT_EQ(cells_text(23, 2, 5), "FINI");
  EXPECT_EQ(count_attr(23, 2, 5, ATTR_FRAME), 4);
  EXPECT_EQ(cells_text(23, 6, 78), std::string(73, ' '));
  EXPECT_EQ(count_attr(23, 6, 78, ATTR_BLANK), 73);
  EXPECT_EQ(the_program().screen_kit.bar_cells, 0);
  // One part in 77 is exactly one cell. Had the old count of 77 been kept, the bar would take this
  // cell as already painted and column 2 would stay as text.
  progress_bar(1, 77);
  EXPECT_EQ(platform::screen_cell(2, 23).attr, ATTR_BAR);
  EXPECT_EQ(platform::screen_cell(3, 23).attr, ATTR_FRAME);
}

// The painted count is done * 77 / total, rounded down: 15 * 77 / 31 = 1155 / 31 gives 37. The bar
// covers columns 2 to 78. The row of 38 follows one of 77, so it also needs the count to start
// again from 0 with each new box.
TEST_F(screen_kit_test, progress_bar_paints_up_to_its_share) {
  struct { std::int32_t done, total; int painted; } rows[] = {
      {0, 31, 0}, {15, 31, 37}, {31, 31, 77}, {1, 2, 38}, {127, 127, 77},
  };
  for (const auto& row : rows) {
    platform::reset_console();
    status_box("");
    progress_bar(row.done, row.total);
    EXPECT_EQ(the_program().screen_kit.bar_cells, row.painted) << row.done << "/" << row.total;
    EXPECT_EQ(count_attr(23, 2, 78, ATTR_BAR), row.painted) << row.done << "/" << row.total;
    EXPECT_EQ(platform::screen_cell(79, 23).attr, 0x07) << "column 79 untouched, " << row.done << "/" << row.total;
  }
}

// The bar paints only the cells between the old count and the new one. A smaller share lowers the
// count but leaves the screen as it is, so a later larger share paints some cells a second time.
TEST_F(screen_kit_test, progress_bar_repaints_nothing_and_never_erases) {
  status_box("");
  progress_bar(15, 31);
  // Mark painted cells: a second identical call must not paint over them.
  platform::move_cursor(2, 23);
  // An attribute and a character the bar does not use make any repainting of columns 2 and 3
  // visible.
  platform::set_attribute(0x11);
  platform::write_text("##");
  progress_bar(15, 31);
  EXPECT_EQ(cells_text(23, 2, 3), "##");
  progress_bar(5, 31);
  EXPECT_EQ(the_program().screen_kit.bar_cells, 12);
  // The count fell from 37 to 12, yet columns 4 to 38 keep their 35 bar cells.
  EXPECT_EQ(count_attr(23, 4, 38, ATTR_BAR), 35);
  progress_bar(20, 31);
  EXPECT_EQ(the_program().screen_kit.bar_cells, 49);
  // The new share is 20 * 77 / 31 = 49 cells, columns 2 to 50; less the two marked cells, 47 carry
  // the bar attribute.
  EXPECT_EQ(count_attr(23, 2, 78, ATTR_BAR), 47) << "cells 14..50 painted again, ## kept";
}

TEST_F(screen_kit_test, ask_yes_no_reads_one_key_without_echo) {
  // An extended key is a zero byte followed by a scan code. The explicit length of 2 keeps that
  // zero from ending the string.
  struct { const char* name; std::string keys; bool yes; } rows[] = {
      {"O", "O", true}, {"o", "o", true}, {"N", "N", false}, {"Enter", "\r", false},
      {"Escape", "\x1b", false}, {"extended O scan", std::string("\0\x18", 2), false},
      {"down arrow", std::string("\0\x50", 2), false},
  };
  for (const auto& row : rows) {
    platform::reset_console();
    platform::reset_keyboard();
    platform::script_keys(row.keys);
    // The extra z shows how much was read: if only the zero of an extended key were taken, two
    // keys would still be waiting.
    platform::script_keys("z");
    platform::set_attribute(0x1F);
    EXPECT_EQ(ask_yes_no("EFFACER"), row.yes) << row.name;
    EXPECT_EQ(platform::keys_waiting(), 1) << row.name << ": one key taken whole";
    EXPECT_EQ(platform::read_key(), 'z') << row.name;
    // The blanks after the colon prove that the answer is not echoed.
    EXPECT_EQ(cells_text(23, 2, 20), "EFFACER (O/N) :    ") << row.name;
    EXPECT_EQ(platform::screen_cell(2, 23).attr, 0x1F) << row.name;
  }
}

// The message has 19 characters, so it fills columns 2 to 20 and column 21 is already blank. The
// box waits for a key, and must take both bytes of the down arrow.
TEST_F(screen_kit_test, error_box_beeps_shows_message_and_takes_extended_key_whole) {
  platform::script_extended(platform::SCAN_DOWN);
  platform::script_keys("k");
  const int bells = platform::bell_count();
  error_box("Fichier introuvable");
  EXPECT_EQ(platform::bell_count(), bells + 1);
  EXPECT_EQ(cells_text(22, 37, 42), "Erreur");
  EXPECT_EQ(count_attr(22, 37, 42, ATTR_TITLE), 6);
  EXPECT_EQ(cells_text(23, 2, 21), "Fichier introuvable ");
  EXPECT_EQ(count_attr(23, 2, 20, ATTR_ERROR), 19);
  EXPECT_EQ(platform::screen_cell(21, 23).attr, ATTR_BLANK);
  EXPECT_EQ(platform::read_key(), 'k') << "the down arrow left nothing behind";
}

// The value follows the message after one space, in upper case and padded with zeros to four
// digits.
TEST_F(screen_kit_test, error_box_hex_appends_four_digits) {
  struct { std::uint16_t value; const char* shown; } rows[] = {
      {0x0000, "Erreur v\xE9rification 0000 "},
      {0x01A3, "Erreur v\xE9rification 01A3 "},
      {0xFFFF, "Erreur v\xE9rification FFFF "},
  };
  for (const auto& row : rows) {
    platform::reset_console();
    platform::script_keys(" ");
    error_box_hex("Erreur v\xE9rification", row.value);
    EXPECT_EQ(cells_text(23, 2, 26), row.shown) << row.value;
  }
}

// Backspace and left arrow both delete the last character, and at most 39 characters are kept.
// Strings holding a zero byte give their length; the one with \x48 is split in two because a B
// right after it would be read as another hex digit.
TEST_F(screen_kit_test, prompt_input_limits_and_edits) {
  struct { const char* name; std::string keys; std::string text; } rows[] = {
      {"Enter at once", "\r", ""},
      {"backspace on empty line", "\b\bAB\r", "AB"},
      {"backspace removes", "ABC\bD\r", "ABD"},
      {"left arrow removes", std::string("ABC\0\x4B\r", 6), "AB"},
      {"other extended keys ignored", std::string("A\0\x48" "B\r", 5), "AB"},
      {"escape is stored", "A\x1b\r", "A\x1b"},
      {"fortieth character ignored", std::string(45, 'x') + "\r", std::string(39, 'x')},
  };
  for (const auto& row : rows) {
    platform::reset_console();
    platform::reset_keyboard();
    platform::script_keys(row.keys);
    // A leftover bar count, set here by hand, must be cleared by the prompt.
    the_program().screen_kit.bar_cells = 9;
    EXPECT_EQ(std::string(prompt_input("NOM DU FICHIER")), row.text) << row.name;
    EXPECT_EQ(the_program().screen_kit.bar_cells, 0) << row.name;
    EXPECT_EQ(cells_text(22, 33, 46), "NOM DU FICHIER") << row.name;
    // One cell beyond the text is read too, so a deleted character left on the screen or an echoed
    // surplus one fails the test.
    const std::string echoed = cells_text(23, 2, 1 + static_cast<int>(row.text.size()) + 1);
    EXPECT_EQ(echoed, row.text + " ") << row.name;
    EXPECT_EQ(count_attr(23, 2, 1 + static_cast<int>(row.text.size()), ATTR_FRAME),
              static_cast<int>(row.text.size())) << row.name;
  }
}

// The field is columns 8 to 77. Short text is padded on the left and long text keeps its first 70
// characters, so each call overwrites the whole of the previous footer.
TEST_F(screen_kit_test, footer_is_right_aligned_in_seventy_cells) {
  const std::string eighty = std::string(70, 'F') + std::string(10, 'G');
  struct { const char* name; std::string text; std::string field; } rows[] = {
      {"short", "0123456789", std::string(60, ' ') + "0123456789"},
      {"cut to 70", eighty, std::string(70, 'F')},
      {"empty", "", std::string(70, ' ')},
  };
  for (const auto& row : rows) {
    platform::reset_console();
    footer_text("an older, longer description that must vanish");
    footer_text(row.text.c_str());
    EXPECT_EQ(cells_text(25, 8, 77), row.field) << row.name;
    EXPECT_EQ(count_attr(25, 8, 77, ATTR_FOOTER), 70) << row.name;
    EXPECT_EQ(platform::screen_cell(7, 25).attr, 0x07) << row.name;
    EXPECT_EQ(platform::screen_cell(78, 25).attr, 0x07) << row.name;
  }
}

// States outside the three known ones leave the current attribute alone, hence 0x2A for 3 and -1.
// The percent sign must come out as plain text.
TEST_F(screen_kit_test, menu_attr_and_print_at) {
  struct { std::int16_t state; std::uint8_t attr; } rows[] = {
      {MENU_NORMAL, ATTR_FRAME}, {MENU_SELECTED, ATTR_SELECTED},
      {MENU_UNAVAILABLE, ATTR_UNAVAILABLE}, {3, 0x2A}, {-1, 0x2A},
  };
  for (const auto& row : rows) {
    platform::set_attribute(0x2A);
    menu_attr(row.state);
    print_at(46, 21, "Q: SORTIE 100%");
    EXPECT_EQ(cells_text(21, 46, 59), "Q: SORTIE 100%") << row.state;
    EXPECT_EQ(count_attr(21, 46, 59, row.attr), 14) << row.state;
  }
}

}  // namespace
