// The function menu: 22 fixed entries in two columns, their colours by
// buffer kind, the selection, the hot keys and what Enter runs.
#pragma once

#include <cstdint>

#include "console/main_loop_state.h"

constexpr std::int16_t MENU_SIZE = 22;

enum menu_direction { MENU_UP, MENU_DOWN };

void draw_menu_entry(std::int16_t n, std::int16_t state);
bool entry_available(std::int16_t n);
void refresh_availability();
void move_selection(main_loop_state& loop, menu_direction direction);
// The entry a letter selects (either case), or 0 when it selects nothing.
std::int16_t hot_key_entry(int letter);
// The hot-key selection: selects the letter's entry, never runs it.
void select_hot_key(main_loop_state& loop, int letter);
void select_entry(main_loop_state& loop, std::int16_t n);
void run_selected_entry(main_loop_state& loop);
