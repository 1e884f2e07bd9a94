// The cell screen and the DOS console calls.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Writes text to the cell screen and checks the cells, attributes and cursor that result, then
// feeds scripted keys to the line reader. Window and cursor calls count columns and rows from 1;
// screen_cell and screen_row take positions on the whole screen, while cursor_x and cursor_y are
// relative to the window. Screen, window and attribute are shared state, so the machine is reset
// before each test.
class console_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_machine();
  }
};

TEST_F(console_test, control_bytes_move_the_cursor_and_others_are_stored) {
  set_attribute(0x1E);
  write_text("AB\bC");
  // The backspace only moves back to column 2, where C then overwrites B, leaving the cursor in
  // column 3.
  EXPECT_EQ(screen_row(1).substr(0, 3), "AC ");
  EXPECT_EQ(cursor_x(), 3);
  write_text("\nD");
  // A line feed keeps the column, so D lands in column 3 of the next row; going to column 1 takes
  // a carriage return.
  EXPECT_EQ(screen_cell(3, 2).ch, 'D');
  EXPECT_EQ(screen_cell(3, 2).attr, 0x1E);
  write_text("\rE");
  EXPECT_EQ(screen_cell(1, 2).ch, 'E');
  int bells = bell_count();
  write_text("\a");
  EXPECT_EQ(bell_count(), bells + 1);
  EXPECT_EQ(cursor_x(), 2);
  write_char(0x1B);
  write_char(0xCD);
  // Escape has no control meaning on this screen and is stored as a character like any other.
  EXPECT_EQ(screen_cell(2, 2).ch, 0x1B);
  EXPECT_EQ(screen_cell(3, 2).ch, 0xCD);
}

TEST_F(console_test, backspace_stops_at_the_window_first_column) {
  set_window(10, 5, 20, 8);
  write_text("\b\bX");
  // Both backspaces are ignored at the window's left edge, so X goes into column 10 rather than 8.
  EXPECT_EQ(screen_cell(10, 5).ch, 'X');
}

TEST_F(console_test, text_wraps_at_the_window_edge_and_scrolls_at_its_bottom) {
  set_attribute(0x70);
  // The window is 5 columns by 2 rows, and the strings below are sized to that: 8 characters fill
  // one row and 3 cells of the next.
  set_window(11, 3, 15, 4);
  clear_window();
  write_text("12345678");
  EXPECT_EQ(screen_row(3).substr(10, 5), "12345");
  EXPECT_EQ(screen_row(4).substr(10, 5), "678  ");
  write_text("ABCDEF");
  // "12345" scrolled away; the scrolled-in row takes the current attribute.
  EXPECT_EQ(screen_row(3).substr(10, 5), "678AB");
  EXPECT_EQ(screen_row(4).substr(10, 5), "CDEF ");
  EXPECT_EQ(cursor_x(), 5);
  EXPECT_EQ(cursor_y(), 2);
  write_text("G");
  // Filling the bottom right cell wraps and scrolls at once.
  EXPECT_EQ(screen_row(3).substr(10, 5), "CDEFG");
  EXPECT_EQ(cursor_x(), 1);
  write_text("\n");
  // The blank row that the previous scroll brought in has moved up, and "CDEFG" has left the
  // window.
  EXPECT_EQ(screen_row(3).substr(10, 5), "     ");
  EXPECT_EQ(screen_cell(12, 4).attr, 0x70);
  // Outside the window nothing moved.
  EXPECT_EQ(screen_cell(10, 3).ch, ' ');
  EXPECT_EQ(screen_cell(10, 3).attr, 0x07);
  EXPECT_EQ(screen_cell(11, 2).attr, 0x07);
}

TEST_F(console_test, clear_window_fills_with_the_current_attribute) {
  write_text("keep");
  set_window(2, 2, 3, 3);
  set_attribute(0x4F);
  clear_window();
  EXPECT_EQ(screen_cell(2, 2).attr, 0x4F);
  EXPECT_EQ(screen_cell(3, 3).attr, 0x4F);
  EXPECT_EQ(screen_cell(4, 3).attr, 0x07);
  EXPECT_EQ(screen_row(1).substr(0, 4), "keep");
  set_window(1, 1, 80, 25);
  clear_window();
  EXPECT_EQ(screen_row(1), std::string(80, ' '));
}

TEST_F(console_test, cursor_is_window_relative_and_ignores_moves_outside) {
  set_window(5, 10, 30, 12);
  move_cursor(3, 2);
  // The window starts at column 5, row 10, so its cell (3, 2) is screen column 5 + 3 - 1 = 7 and
  // row 11.
  EXPECT_EQ(screen_cursor_column(), 7);
  EXPECT_EQ(screen_cursor_row(), 11);
  // The window is 26 columns by 3 rows, so column 27 and row 4 are each one too far; the whole
  // move is dropped, not clamped.
  move_cursor(27, 1);
  move_cursor(1, 4);
  EXPECT_EQ(cursor_x(), 3);
  EXPECT_EQ(cursor_y(), 2);
}

TEST_F(console_test, print_formats_and_writes_through_the_control_rules) {
  move_cursor(8, 25);
  // The result is the number of characters written: "abcde|42" is 8, the precision having cut the
  // string to five.
  EXPECT_EQ(print("%5.5s|%d", "abcdefg", 42), 8);
  EXPECT_EQ(screen_row(25).substr(7, 9), "abcde|42 ");
  move_cursor(1, 1);
  print("%s\n\r%s", "\xC9\xCD", "\xE9");
  EXPECT_EQ(screen_cell(1, 1).ch, 0xC9);
  EXPECT_EQ(screen_cell(1, 2).ch, 0xE9);
}

TEST_F(console_test, screen_generation_follows_changes) {
  auto before = screen_generation();
  write_char('x');
  EXPECT_GT(screen_generation(), before);
}

// An extended key arrives as a zero byte followed by its scan code. Those rows give the length
// explicitly, since the zero would otherwise end the string.
TEST_F(console_test, read_line_edits_echoes_and_limits) {
  struct row {
    const char* name;
    std::string keys;
    int limit;
    std::string stored;
    std::string echoed;
  } rows[] = {
      {"plain", "abc\r", 40, "abc", "abc"},
      {"empty", "\r", 40, "", ""},
      {"backspace", "ab\bc\r", 40, "ac", "ac"},
      {"backspace on empty line", "\b\bx\r", 40, "x", "x"},
      {"left arrow erases", std::string("ab\0\x4B", 4) + "\r", 40, "a", "a"},
      {"other extended keys ignored", std::string("a\0\x48\0\x3B", 5) + "b\r", 40, "ab", "ab"},
      {"limit counts the terminator", "abcdef\r", 4, "abc", "abc"},
      {"escape stored", "\x1b\r", 40, "\x1b", "\x1b"},
  };
  for (const row& r : rows) {
    reset_console();
    reset_keyboard();
    script_keys(r.keys);
    char buffer[64];
    // The limit includes the terminating zero: with 4, "abcdef" stores "abc" and the remaining
    // keys are consumed without being stored or echoed.
    int length = read_line(buffer, r.limit);
    EXPECT_EQ(length, static_cast<int>(r.stored.size())) << r.name;
    EXPECT_EQ(std::string(buffer), r.stored) << r.name;
    // The extra space checks that an erased character is gone from the screen as well as from the
    // buffer.
    EXPECT_EQ(screen_row(1).substr(0, r.echoed.size() + 1), r.echoed + " ") << r.name;
    EXPECT_EQ(cursor_x(), static_cast<int>(r.echoed.size()) + 1) << r.name;
    EXPECT_EQ(keys_waiting(), 0) << r.name;
  }
}

}  // namespace
}  // namespace platform
