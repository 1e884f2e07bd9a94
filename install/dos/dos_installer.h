// The installer's DOS part: one screen with the target drive, the target
// directory and a start button, framed Ok/Annule questions and a notice.
#pragma once

#include <cstdint>

constexpr int TARGET_PATH_MAX = 64;

constexpr std::uint8_t ATTR_FIELD_FOCUS = 0x7E;   // yellow on light grey
constexpr std::uint8_t ATTR_BUTTON = 0x71;        // blue on light grey
constexpr std::uint8_t ATTR_BUTTON_FOCUS = 0xF1;  // blue on light grey, blinking

enum install_field { FIELD_DRIVE = 1, FIELD_PATH = 2, FIELD_START = 3 };

struct dos_installer_state {
  char target_drive = 'C';
  char target_path[TARGET_PATH_MAX + 1] = "\\ORMEK";
  int current_field = FIELD_DRIVE;
};

void draw_install_screen();
void draw_install_field(int field);

// A framed question in a text window; true for Ok, false for Annule.
bool ok_cancel_dialog(const char* title);
// A framed notice; returns when Enter is pressed.
void notice_dialog(const char* text);

namespace dos {
// The engine's question before it creates a level.
bool confirm_create(const char* text);
}  // namespace dos

// Runs the installer screen on the program's installer state, which starts
// at drive C:, directory \ORMEK, the focus on the drive, until the user
// leaves; the exit code.
int dos_installer_main();
