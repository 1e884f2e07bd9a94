// The DOS text console: an 80x25 cell screen (a byte and an attribute per
// cell), a cursor, a current attribute and an output window. The cell
// screen is the truth; the terminal front end and the tests read it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;

struct cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
};

// Current text attribute: bits 0-3 foreground, 4-6 background, 7 blink.
void set_attribute(std::uint8_t attr);
std::uint8_t current_attribute();

// Output window in screen coordinates (from 1), inclusive; the cursor goes
// to the window's (1, 1). The full screen is (1, 1, 80, 25).
void set_window(int left, int top, int right, int bottom);

// Fills the window with blanks in the current attribute; cursor to (1, 1).
void clear_window();

// Cursor, relative to the window, from 1.
void move_cursor(int x, int y);
int cursor_x();
int cursor_y();

// Console output at the cursor in the current attribute. 7 rings the bell,
// 8 moves back one column, 10 moves down one row (same column), 13 returns
// to the window's first column; every other byte is stored in the cell.
// Text wraps at the window's right edge and scrolls at its bottom.
void write_char(std::uint8_t c);
void write_text(const char* text);
// Formatted output (printf formats) at the cursor; returns the byte count.
int print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Unechoed key read: a byte, or 0 followed by the PC scan code on the next
// call for an extended key. Waits (servicing the machine) until a key comes.
int read_key();
// True when read_key would return at once.
bool key_available();

// DOS line input with a limit that includes the terminator: echoes each
// typed character and stores it while fewer than limit - 1 are stored;
// Backspace and Left arrow remove the last one (back, blank, back); other
// extended keys are ignored; Enter ends the input and is not stored.
// Returns the length stored; buffer is NUL-terminated.
int read_line(char* buffer, int limit);

// Screen access for the front end and for tests; coordinates from 1.
const cell& screen_cell(int x, int y);
// The characters of row y, columns 1 to 80, as bytes.
std::string screen_row(int y);
// Bumped by every change of a cell, the cursor or a bell.
std::uint64_t screen_generation();
// Bells rung since the last reset.
int bell_count();
// The cursor in screen coordinates (from 1), whatever the window.
int screen_cursor_column();
int screen_cursor_row();

// Tests, between the cases of one machine: blank screen in attribute 0x07,
// full window, cursor (1, 1).
void reset_console();

}  // namespace platform
