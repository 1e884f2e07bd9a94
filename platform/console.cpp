// The cell screen and the DOS console calls that write on it.
#include "platform/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/keyboard.h"
#include "platform/machine_state.h"

namespace platform {
namespace {

console_state& state() { return the_machine().console; }

void changed() { ++state().generation; }

// Moves only the columns between left and right, so text beside the window stays put. In a window
// one row high the loop does nothing and the row is simply blanked.
void scroll_window() {
  console_state& s = state();
  for (int row = s.top; row < s.bottom; ++row)
    std::copy(&s.cells[row + 1][s.left], &s.cells[row + 1][s.right + 1], &s.cells[row][s.left]);
  std::fill(&s.cells[s.bottom][s.left], &s.cells[s.bottom][s.right + 1], cell{' ', s.attr});
}

void line_feed() {
  console_state& s = state();
  if (s.y < s.bottom)
    ++s.y;
  else
    scroll_window();
}

}  // namespace

void set_attribute(std::uint8_t attr) { state().attr = attr; }

std::uint8_t current_attribute() { return state().attr; }

void set_window(int left, int top, int right, int bottom) {
  console_state& s = state();
  // A window that reaches past the screen is cut to the screen.
  s.left = std::clamp(left, 1, SCREEN_COLUMNS) - 1;
  // The lower bound s.left + 1 is the left column counted from 1, so a window keeps at least one
  // column: left 70 and right 10 give 69 for both stored edges. The rows work the same way.
  s.right = std::clamp(right, s.left + 1, SCREEN_COLUMNS) - 1;
  s.top = std::clamp(top, 1, SCREEN_ROWS) - 1;
  s.bottom = std::clamp(bottom, s.top + 1, SCREEN_ROWS) - 1;
  s.x = s.left;
  s.y = s.top;
  changed();
}

void clear_window() {
  console_state& s = state();
  for (int row = s.top; row <= s.bottom; ++row)
    std::fill(&s.cells[row][s.left], &s.cells[row][s.right + 1], cell{' ', s.attr});
  s.x = s.left;
  s.y = s.top;
  changed();
}

void move_cursor(int x, int y) {
  console_state& s = state();
  // Like the DOS call, a position outside the window is ignored.
  if (x < 1 || y < 1 || s.left + x - 1 > s.right || s.top + y - 1 > s.bottom) return;
  // Both origins count from 1 while the stored ones count from 0: in a window starting at column
  // 10, s.left is 9 and x = 1 gives 9.
  s.x = s.left + x - 1;
  s.y = s.top + y - 1;
  changed();
}

int cursor_x() { return state().x - state().left + 1; }
int cursor_y() { return state().y - state().top + 1; }

void write_char(std::uint8_t c) {
  console_state& s = state();
  switch (c) {
    case 7:
      ++s.bells;
      break;
    case 8:
      if (s.x > s.left) --s.x;
      break;
    case 10:
      line_feed();
      break;
    case 13:
      s.x = s.left;
      break;
    default:
      s.cells[s.y][s.x] = cell{c, s.attr};
      // The wrap comes at once, not with the next character, so filling the window's bottom right
      // cell already scrolls it.
      if (++s.x > s.right) {
        s.x = s.left;
        line_feed();
      }
      break;
  }
  changed();
}

void write_text(const char* text) {
  for (; *text; ++text) write_char(static_cast<std::uint8_t>(*text));
}

int print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so the second pass needs its own copy.
  va_copy(again, args);
  // With no buffer this pass only measures; a negative result is a formatting error, and nothing
  // is written then.
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return length;
  }
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  // Counts to length instead of stopping at a zero byte, so a zero produced by %c still reaches
  // the screen.
  for (int i = 0; i < length; ++i) write_char(static_cast<std::uint8_t>(text[i]));
  return length;
}

int read_line(char* buffer, int limit) {
  int length = 0;
  // The last character stored comes off the screen too: back, blank, back.
  auto rub_out = [&length] {
    if (length == 0) return;
    --length;
    write_text("\b \b");
  };
  for (;;) {
    int key = read_key();
    if (key == 0) {
      // The second read is needed even for keys that are ignored; otherwise the scan code would be
      // taken as a typed character on the next turn.
      if (read_key() == SCAN_LEFT) rub_out();
      continue;
    }
    if (key == KEY_ENTER) break;
    if (key == KEY_BACKSPACE) {
      rub_out();
      continue;
    }
    // With a limit of 5, four characters fit; further ones are neither stored nor echoed, which
    // keeps screen and buffer in step.
    if (length < limit - 1) {
      buffer[length++] = static_cast<char>(key);
      write_char(static_cast<std::uint8_t>(key));
    }
  }
  if (limit > 0) buffer[length] = '\0';
  return length;
}

const cell& screen_cell(int x, int y) {
  // Static because the function returns a reference, which must stay valid after the call.
  static const cell outside{};
  if (x < 1 || x > SCREEN_COLUMNS || y < 1 || y > SCREEN_ROWS) return outside;
  return state().cells[y - 1][x - 1];
}

std::string screen_row(int y) {
  std::string row;
  for (int x = 1; x <= SCREEN_COLUMNS; ++x) row += static_cast<char>(screen_cell(x, y).ch);
  return row;
}

std::uint64_t screen_generation() { return state().generation; }

int bell_count() { return state().bells; }

int screen_cursor_column() { return state().x + 1; }
int screen_cursor_row() { return state().y + 1; }

void reset_console() {
  console_state& s = state();
  // The counter survives the reset and still moves on, so a reader comparing it with the last
  // value it saw notices the blank screen.
  const std::uint64_t generation = s.generation;
  s = console_state{};
  s.generation = generation;
  changed();
}

}  // namespace platform
