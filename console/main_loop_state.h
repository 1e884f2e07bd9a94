// The state of the main loop, held by the main function for the whole run
// and passed to the key dispatch and the menu actions that change it.
#pragma once

#include <cstdint>

struct main_loop_state {
  bool keep_running = true;
  bool redraw_pending = true;
  std::int16_t menu_cursor = 1;
  // Set in a turn entered by a link_timeout unwinding to the recovery point.
  bool turn_after_error = false;
  // A link_timeout reached the recovery point; the next turn resumes there.
  bool unwound = false;
};
