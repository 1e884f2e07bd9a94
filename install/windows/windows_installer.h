// The installer's Windows part: the entry point and the procedure of the
// dialog BOITE.
#pragma once

#include "platform/windows/windows_api.h"

struct windows_installer_state {
  HINSTANCE instance = nullptr;  // recorded by the first instance
};

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
BOOL CHILDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

namespace win {
// The engine's question before it creates a level, owned by the dialog:
// Yes and No.
bool confirm_create(HWND dialog, const char* text);
}  // namespace win
