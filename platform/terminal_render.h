// Draws the cell screen as terminal bytes: only the cells that changed
// since the last frame, moving the cursor and changing colours only where
// needed. Pure: it reads the console and returns bytes, so it is tested on
// strings and the front end writes what it returns.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace platform {

// The SGR parameters that switch the terminal from attribute from to
// attribute to ("" when nothing changes); from -1 means unknown.
std::string attribute_change(int from, std::uint8_t to);

class frame_renderer {
 public:
  // The bytes that bring the terminal from the last frame rendered to the
  // current cell screen, cursor and bells; empty when nothing changed.
  std::string render();
  // The next render redraws every cell (after a resize or a notice).
  void invalidate();
  // A notice in place of the screen for a terminal of columns x rows
  // smaller than 80x25; the next render redraws everything.
  std::string render_notice(int columns, int rows);

 private:
  void move_to(std::string& out, int column, int row);
  void skip_to(std::string& out, int column, int row);

  cell shown_[SCREEN_ROWS][SCREEN_COLUMNS];
  bool valid_ = false;
  int attribute_ = -1;  // the terminal's current attribute, -1 unknown
  int column_ = -1, row_ = -1;  // the terminal's cursor (0-based), -1 unknown
  int cursor_column_ = -1, cursor_row_ = -1;  // where the last frame left the cursor
  int bells_ = 0;
};

}  // namespace platform
