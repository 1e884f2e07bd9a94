// Drawing of windows on the cell screen, in screen coordinates (from 1).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

void put_text(int column, int row, std::uint8_t attr, std::string_view text);
void fill_cells(int column, int row, int count, std::uint8_t attr, char ch = ' ');
// A double-line frame from (left, top) to (right, bottom) with its inside
// filled in inside_attr and the caption centred on a top line drawn in
// frame_attr.
void draw_window_frame(int left, int top, int right, int bottom, std::uint8_t frame_attr,
                       std::uint8_t inside_attr, std::string_view caption);
// Puts the cursor at a screen position.
void place_cursor(int column, int row);

}  // namespace platform
