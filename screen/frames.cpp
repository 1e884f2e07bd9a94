// Double-line frames with a centred title.
#include <cstring>

#include "platform/console.h"
#include "screen/screen_kit.h"

namespace {

// Draws a double-line frame cell by cell, then lays the title over its top edge. draw_box gives
// the whole border one colour and calls box_title last, because the title overwrites part of that
// edge.
constexpr std::uint8_t FRAME_HORIZONTAL = 0xCD;
constexpr std::uint8_t FRAME_VERTICAL = 0xBA;
constexpr std::uint8_t FRAME_TOP_LEFT = 0xC9;
constexpr std::uint8_t FRAME_TOP_RIGHT = 0xBB;
constexpr std::uint8_t FRAME_BOTTOM_LEFT = 0xC8;
constexpr std::uint8_t FRAME_BOTTOM_RIGHT = 0xBC;

void put_char_at(int x, int y, std::uint8_t c) {
  platform::move_cursor(x, y);
  platform::write_char(c);
}

}  // namespace

// width and height are distances to the far edges, not cell counts: x 1 and width 79 put the
// corners in columns 1 and 80.
void draw_box(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, const char* title) {
  platform::set_attribute(ATTR_FRAME);
  for (int i = 0; i < width - 1; ++i) {
    put_char_at(x + 1 + i, y, FRAME_HORIZONTAL);
    put_char_at(x + 1 + i, y + height, FRAME_HORIZONTAL);
  }
  for (int j = 0; j < height - 1; ++j) {
    put_char_at(x, y + 1 + j, FRAME_VERTICAL);
    put_char_at(x + width, y + 1 + j, FRAME_VERTICAL);
  }
  put_char_at(x, y, FRAME_TOP_LEFT);
  put_char_at(x + width, y, FRAME_TOP_RIGHT);
  put_char_at(x, y + height, FRAME_BOTTOM_LEFT);
  put_char_at(x + width, y + height, FRAME_BOTTOM_RIGHT);
  box_title(x, y, width, title);
}

void box_title(std::int16_t x, std::int16_t y, std::int16_t width, const char* title) {
  int len = title ? static_cast<int>(std::strlen(title)) : 0;
  int skip = 0;
  if (width - 2 < len) {
    // Too long for the frame: its head is dropped, its tail is shown.
    skip = len - (width - 2);
    len = width - 2;
  }
  // With x 1, width 79 and a 6-character title, the text starts at column 1 + 39 - 3 = 37. A null
  // title writes nothing but still leaves ATTR_TITLE set.
  platform::move_cursor(x + width / 2 - len / 2, y);
  platform::set_attribute(ATTR_TITLE);
  if (title) platform::write_text(title + skip);
}
