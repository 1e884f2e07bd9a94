// Window drawing through the console calls, on the full-screen window.
#include "platform/windows/text_drawing.h"

#include <string>

#include "platform/console.h"

namespace platform {

void put_text(int column, int row, std::uint8_t attr, std::string_view text) {
  set_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
  set_attribute(attr);
  // Clipped at the right edge: a window is never drawn wrapping round. The
  // last cell of the screen is left alone, as writing it scrolls the screen.
  for (char c : text) {
    if (column > SCREEN_COLUMNS || row > SCREEN_ROWS) break;
    if (column == SCREEN_COLUMNS && row == SCREEN_ROWS) break;
    move_cursor(column++, row);
    write_char(static_cast<std::uint8_t>(c));
  }
}

void fill_cells(int column, int row, int count, std::uint8_t attr, char ch) {
  if (count > 0) put_text(column, row, attr, std::string(static_cast<std::size_t>(count), ch));
}

void draw_window_frame(int left, int top, int right, int bottom, std::uint8_t frame_attr,
                       std::uint8_t inside_attr, std::string_view caption) {
  int inner = right - left - 1;
  fill_cells(left, top, 1, frame_attr, '\xC9');
  fill_cells(left + 1, top, inner, frame_attr, '\xCD');
  fill_cells(right, top, 1, frame_attr, '\xBB');
  for (int row = top + 1; row < bottom; ++row) {
    fill_cells(left, row, 1, frame_attr, '\xBA');
    fill_cells(left + 1, row, inner, inside_attr);
    fill_cells(right, row, 1, frame_attr, '\xBA');
  }
  fill_cells(left, bottom, 1, frame_attr, '\xC8');
  fill_cells(left + 1, bottom, inner, frame_attr, '\xCD');
  fill_cells(right, bottom, 1, frame_attr, '\xBC');
  if (caption.size() + 2 > static_cast<std::size_t>(inner)) caption = caption.substr(0, inner > 2 ? inner - 2 : 0);
  if (caption.empty()) return;
  int start = left + 1 + (inner - static_cast<int>(caption.size()) - 2) / 2;
  put_text(start, top, frame_attr, " " + std::string(caption) + " ");
}

void place_cursor(int column, int row) {
  set_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
  move_cursor(column, row);
}

}  // namespace platform
