// The start-up and the main loop of ORMEKDOS: the main screen, the buffer
// line, the key dispatch and the recovery point at which every
// link_timeout of a turn ends.
#pragma once

#include <cstdint>

#include "console/main_loop_state.h"

// The whole main screen: frames, title, version line, buffer label,
// status frame and the menu with its greying and selection.
void draw_main_screen(main_loop_state& loop);
// The 30-character buffer line at column 25 of row 4.
void draw_buffer_line();
// Acts on the first code of a key; reads the second code of an extended key.
void dispatch_key(main_loop_state& loop, int key);
// One turn of the loop inside the recovery point; false once the loop ends.
bool run_turn(main_loop_state& loop);
// The whole program: start-up, the loop, the end. Returns the exit code.
int ormekdos_main();
