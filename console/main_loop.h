// The start-up and the main loop of ORMEKDOS: the main screen, the buffer
// line, the key dispatch and the recovery point at which every
// link_timeout of a turn ends.
#pragma once

#include <cstdint>

// State of the main loop for the whole run; the menu actions change it.
struct main_loop_state {
  bool keep_running = true;
  bool redraw_pending = true;
  std::int16_t menu_cursor = 1;
  // Set in a turn entered by a link_timeout unwinding to the recovery point.
  bool turn_after_error = false;
  // A link_timeout reached the recovery point; the next turn resumes there.
  bool unwound = false;
};
extern main_loop_state main_loop;

// The buffer_kind that the buffer line showed last.
extern std::int16_t shown_kind;

// The loop back to its start state: at the start of the loop, and in tests.
void reset_main_loop();

// The whole main screen: frames, title, version line, buffer label,
// status frame and the menu with its greying and selection.
void draw_main_screen();
// The 30-character buffer line at column 25 of row 4.
void draw_buffer_line();
// Acts on the first code of a key; reads the second code of an extended key.
void dispatch_key(int key);
// One turn of the loop inside the recovery point; false once the loop ends.
bool run_turn();
// The whole program: start-up, the loop, the end. Returns the exit code.
int ormekdos_main();
