// The kit's own state: the painted progress-bar cells and the line input.
#include "screen/screen_kit.h"

screen_kit_state screen_kit;

void reset_screen_kit() { screen_kit = screen_kit_state{}; }
