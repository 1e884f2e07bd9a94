// The frame renderer: a diff of the cell screen against the last frame.
#include "platform/terminal_render.h"

#include <algorithm>
#include <cstdio>

#include "platform/glyphs.h"

namespace platform {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int ANSI_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// More than a few bells in one frame would only be noise.
constexpr int MAX_BELLS_PER_FRAME = 3;

void add_parameter(std::string& out, int value) {
  if (!out.empty()) out += ';';
  out += std::to_string(value);
}

}  // namespace

std::string attribute_change(int from, std::uint8_t to) {
  std::string parameters;
  int fg = to & 0x0F, bg = (to >> 4) & 0x07;
  bool blink = (to & 0x80) != 0;
  if (from < 0) {
    // From an unknown state: reset, then both colours spelled out, since
    // the terminal's default colours need not be grey on black.
    parameters = "0";
    from = (~to & 0x7F);
  }
  if (((from >> 4) & 0x07) != bg) add_parameter(parameters, 40 + ANSI_COLOUR[bg]);
  if ((from & 0x0F) != fg) add_parameter(parameters, (fg & 8 ? 90 : 30) + ANSI_COLOUR[fg & 7]);
  bool was_blinking = (from & 0x80) != 0;
  if (blink != was_blinking) add_parameter(parameters, blink ? 5 : 25);
  if (parameters.empty()) return "";
  return "\x1b[" + parameters + "m";
}

void frame_renderer::invalidate() { valid_ = false; }

void frame_renderer::move_to(std::string& out, int column, int row) {
  if (row == row_ && column == column_) return;
  if (row == row_ && column > column_ && column_ >= 0) {
    int step = column - column_;
    out += step == 1 ? "\x1b[C" : "\x1b[" + std::to_string(step) + "C";
  } else if (column == 0) {
    out += row == 0 ? "\x1b[H" : "\x1b[" + std::to_string(row + 1) + "H";
  } else {
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  }
  column_ = column;
  row_ = row;
}

void frame_renderer::skip_to(std::string& out, int column, int row) {
  // Over a short gap of cells in the current colours, writing them again
  // is cheaper than moving the cursor.
  if (row == row_ && column_ >= 0 && column > column_ && column - column_ <= 4) {
    std::string gap;
    for (int c = column_; c < column; ++c) {
      const cell& shown = shown_[row][c];
      if (shown.attr != attribute_) {
        gap.clear();
        break;
      }
      gap += glyph_utf8(shown.ch);
    }
    std::size_t move_length = column - column_ == 1 ? 3 : 4;
    if (!gap.empty() && gap.size() <= move_length) {
      out += gap;
      column_ = column;
      return;
    }
  }
  move_to(out, column, row);
}

std::string frame_renderer::render() {
  std::string out;
  bool full = !valid_;
  if (full) {
    // Clears what lies beyond 80x25 in a larger terminal; every cell of the
    // screen is then drawn, whatever the terminal's own background.
    out += "\x1b[0m\x1b[2J";
    attribute_ = -1;
    column_ = row_ = -1;
  }
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
      const cell& now = screen_cell(column + 1, row + 1);
      cell& shown = shown_[row][column];
      if (!full && now.ch == shown.ch && now.attr == shown.attr) continue;
      skip_to(out, column, row);
      out += attribute_change(attribute_, now.attr);
      attribute_ = now.attr;
      out += glyph_utf8(now.ch);
      shown = now;
      // Autowrap is off: the last column keeps the cursor where it is.
      column_ = column + 1 < SCREEN_COLUMNS ? column + 1 : -1;
    }
  }
  valid_ = true;
  int target_column = screen_cursor_column() - 1, target_row = screen_cursor_row() - 1;
  if (!out.empty() || target_column != cursor_column_ || target_row != cursor_row_) {
    move_to(out, target_column, target_row);
    cursor_column_ = target_column;
    cursor_row_ = target_row;
  }
  int bells = bell_count();
  if (bells < bells_) bells_ = bells;
  out.append(static_cast<std::size_t>(std::min(bells - bells_, MAX_BELLS_PER_FRAME)), '\a');
  bells_ = bells;
  return out;
}

std::string frame_renderer::render_notice(int columns, int rows) {
  // Short lines, so that they show in a narrow terminal too.
  char text[160];
  std::snprintf(text, sizeof text,
                "\x1b[0m\x1b[2J\x1b[H"
                "Terminal trop petit\r\n(%d x %d).\r\nIl faut au moins\r\n80 x 25.",
                columns, rows);
  valid_ = false;
  attribute_ = 0x07;
  column_ = row_ = cursor_column_ = cursor_row_ = -1;
  return text;
}

}  // namespace platform
