// The installer's Windows part: the entry point and the procedure of the
// dialog BOITE.
#pragma once

#include "platform/windows/windows_api.h"

struct windows_installer_state {
  HINSTANCE instance = nullptr;  // recorded by the first instance
  HWND dialog = nullptr;         // owner of the engine's questions
};
extern windows_installer_state windows_installer;
void reset_windows_installer();

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
BOOL CHILDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

namespace win {
// The engine's question before it creates a level: Yes and No.
bool confirm_create(const char* text);
}  // namespace win
