// How the Windows calls appear in text mode: dialog units to cells, the
// colours of windows and controls, and the platform's side of the calls.
#pragma once

#include <cstdint>

#include "platform/windows/windows_api.h"

namespace platform {

// A dialog unit is a quarter of a cell across and an eighth of a cell down.
constexpr int dialog_columns(int units) { return units / 4; }
constexpr int dialog_rows(int units) { return units / 8; }

constexpr std::uint8_t WIN_ATTR_DESKTOP = 0x30;       // black on cyan
constexpr std::uint8_t WIN_ATTR_CAPTION = 0x1F;       // frame and caption: white on blue
constexpr std::uint8_t WIN_ATTR_CLIENT = 0x70;        // black on light grey
constexpr std::uint8_t WIN_ATTR_EDIT = 0x0F;          // white on black
constexpr std::uint8_t WIN_ATTR_BUTTON = 0x20;        // black on green
constexpr std::uint8_t WIN_ATTR_BUTTON_DEFAULT = 0x2F; // white on green: Enter presses it
constexpr std::uint8_t WIN_ATTR_BUTTON_FOCUS = 0x1E;  // yellow on blue: has the focus
constexpr std::uint8_t WIN_ATTR_ICON_STOP = 0x4F;     // white on red
constexpr std::uint8_t WIN_ATTR_ICON = 0x1F;          // white on blue

// The instance handle the platform gives the running program.
HINSTANCE program_instance();

// Procedure instances made and not yet freed.
int live_proc_instances();

}  // namespace platform
