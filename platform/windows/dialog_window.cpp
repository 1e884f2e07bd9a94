// The questions about a dialog's controls that its loop and its drawing share.
#include "platform/windows/dialog_window.h"

#include <algorithm>

namespace platform {

// Works out focus, labels and edit widths from a window_object's fields without changing them, so
// that key handling and drawing reach the same answers. In a dialog with controls, focus has to be
// a valid index, as only the empty list is checked.
window_object* focused(window_object& dialog) {
  return dialog.controls.empty() ? nullptr : dialog.controls[dialog.focus].get();
}

bool is_button(const window_object* control) { return control && control->kind == control_class::BUTTON; }

std::string label_of(const window_object& button) {
  std::string label = button.text;
  std::size_t mark = label.find('&');
  if (mark != std::string::npos) label.erase(mark, 1);
  // Clipped after the '&' is gone, so the mark takes no room from the label.
  return label.substr(0, static_cast<std::size_t>(std::max(0, button.columns)));
}

int label_column(const window_object& button) {
  // "&OK" in 6 columns leaves 4 free cells and starts 2 in; an odd cell left over goes to the
  // right.
  return button.left + (button.columns - static_cast<int>(label_of(button).size())) / 2;
}

window_object* enter_button(window_object& dialog) {
  if (is_button(focused(dialog))) return focused(dialog);
  for (auto& control : dialog.controls)
    if (is_button(control.get()) && (control->style & 0x0F) == BS_DEFPUSHBUTTON) return control.get();
  return nullptr;
}

int edit_capacity(const window_object& edit) {
  return edit.style & WS_BORDER ? std::max(0, edit.columns - 2) : edit.columns;
}

int edit_text_column(const window_object& edit) { return edit.left + (edit.style & WS_BORDER ? 1 : 0); }

}  // namespace platform
