// A dialog or one of its controls as the dialog manager keeps it, and what
// its loop and its drawing both ask of it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/dialog_template.h"
#include "platform/windows/windows_api.h"

// A dialog or one of its controls. Positions are screen cells.
struct window_object {
  window_object* dialog = nullptr;  // a control's dialog; null for a dialog
  int id = 0;
  platform::control_class kind = platform::control_class::STATIC;
  DWORD style = 0;
  std::string text;
  int left = 0, top = 0, columns = 0, rows = 0;
  int text_row = 0;  // the row a one-line control writes its text on

  // Dialogs only.
  std::vector<std::unique_ptr<window_object>> controls;
  DLGPROC procedure = nullptr;
  std::size_t focus = 0;
  bool ended = false;
  int result = 0;
};

namespace platform {

window_object* focused(window_object& dialog);
bool is_button(const window_object* control);
// A button's text as shown: without the '&' that marks its mnemonic.
std::string label_of(const window_object& button);
// The cell where a button's label starts, centred in the button.
int label_column(const window_object& button);
// The button Enter presses: the focused one, else the default push button.
window_object* enter_button(window_object& dialog);
// Without automatic scrolling an edit control holds what fits its width;
// a border takes a cell at each end.
int edit_capacity(const window_object& edit);
int edit_text_column(const window_object& edit);

// Draws the dialog and its controls and puts the cursor in the focused one.
void draw_dialog(window_object& dialog);

}  // namespace platform
