// The modal dialog manager's one loop, shared by DialogBox and MessageBox:
// a dialog template laid out in cells, drawn on the cell screen, driven by
// the keyboard until the procedure ends it.
#pragma once

#include "platform/windows/dialog_template.h"
#include "platform/windows/windows_api.h"

namespace platform {

// Runs the dialog over what the screen shows and returns its EndDialog
// result. The focus starts on the first control that takes it; the
// procedure's WM_INITDIALOG gets init_param as its lParam (as
// DialogBoxParam gives it).
int run_dialog(const dialog_template& layout, DLGPROC procedure, LPARAM init_param = 0);
// Moves the focus to a control of a running dialog (a procedure's
// WM_INITDIALOG may choose where it starts).
void focus_control(HWND control);

}  // namespace platform
