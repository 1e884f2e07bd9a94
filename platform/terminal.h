// The terminal front end: shows the cell screen in the user's terminal and
// turns the terminal's key sequences into DOS key codes. Its two halves
// work without a terminal too: frame_renderer (terminal_render.h) turns the
// cell screen into bytes, key_decoder (key_decoder.h) bytes into key codes.
#pragma once

namespace platform {

// Raw mode, alternate screen, signal handlers, a repaint on resize; from
// then on the cell screen is drawn before every wait. False when standard
// input or output is not a terminal.
bool take_terminal();
// Gives the terminal back as it was found; safe to call more than once.
void release_terminal();
bool terminal_taken();
// Gives the terminal back, then prints the screen's text down to the cursor
// row on the normal screen: a program that ends on a message (no module
// found) leaves it readable, as DOS leaves a program's last lines.
void release_terminal_keeping_text();
// Sends the cells that changed since the last flush, in one write().
void flush_terminal();

}  // namespace platform
