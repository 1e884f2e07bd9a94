// The help viewer: pages of the help file "ORMEKDOS.HLP" on the full
// screen, moved with the arrow keys until ESC.
#pragma once

constexpr int HELP_LINE_BYTES = 82;  // 80 shown, then CR LF
constexpr int HELP_PAGE_LINES = 23;
constexpr int HELP_PAGE_BYTES = HELP_LINE_BYTES * HELP_PAGE_LINES;

// Leaves the attribute 0x17 and the help on the screen; the caller repaints.
void show_help();
