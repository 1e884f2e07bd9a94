// Drawing a dialog on the cell screen: its frame and caption, then each
// control (static text, icon, edit field, button) in the attributes of
// text_windows.h.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/windows/dialog_window.h"
#include "platform/windows/text_drawing.h"
#include "platform/windows/text_windows.h"

namespace platform {
namespace {

// Paints the whole dialog afresh on each call from the state in window_object and keeps none of
// its own. The frame goes first because the controls are written over its inside, in template
// order, and the cursor is placed last. Label, capacity and column sums come from the helpers that
// the key handling also relies on, so what is shown agrees with what can be typed or pressed.
struct icon {
  const char* name;
  const char* glyph;
  std::uint8_t attr;
};

constexpr icon ICONS[] = {
    {"HAND", " X ", WIN_ATTR_ICON_STOP},
    {"QUESTION", " ? ", WIN_ATTR_ICON},
    {"EXCLAMATION", " ! ", WIN_ATTR_ICON},
    {"ASTERISK", " i ", WIN_ATTR_ICON},
};

void draw_icon(const window_object& control) {
  // A name that is not in the table draws nothing.
  for (const icon& i : ICONS)
    if (control.text == i.name) put_text(control.left, control.top, i.attr, i.glyph);
}

void draw_static(const window_object& control) {
  if ((control.style & 0x0F) == SS_ICON) {
    draw_icon(control);
    return;
  }
  // Left-aligned static text wraps at blanks within its width and rows.
  std::string rest = control.text;
  for (int row = control.top; row < control.top + control.rows && !rest.empty(); ++row) {
    std::size_t cut = rest.size();
    if (cut > static_cast<std::size_t>(control.columns)) {
      // The search starts at the cell just past the width, so a word that fills the row exactly
      // stays whole: at 10 columns "Repertoire d'installation:" is cut at 10, after "Repertoire".
      // At 21 columns the cut is the same, as that is the only blank.
      cut = rest.rfind(' ', static_cast<std::size_t>(control.columns));
      // A word wider than the row is split at the width. A blank at index 0 is refused too, as
      // cutting there would leave an empty row.
      if (cut == std::string::npos || cut == 0) cut = static_cast<std::size_t>(control.columns);
    }
    put_text(control.left, row, WIN_ATTR_CLIENT, rest.substr(0, cut));
    rest.erase(0, cut);
    // Drops just the one blank at the break; further blanks stay and indent the next row.
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  }
}

void draw_edit(const window_object& edit) {
  int capacity = edit_capacity(edit);
  if (edit.style & WS_BORDER) {
    put_text(edit.left, edit.text_row, WIN_ATTR_CLIENT, "[");
    put_text(edit.left + edit.columns - 1, edit.text_row, WIN_ATTR_CLIENT, "]");
  }
  int column = edit_text_column(edit);
  // Clears the whole field first, so that characters removed with Backspace do not stay on the
  // screen.
  fill_cells(column, edit.text_row, capacity, WIN_ATTR_EDIT);
  put_text(column, edit.text_row, WIN_ATTR_EDIT, std::string_view(edit.text).substr(0, static_cast<std::size_t>(capacity)));
}

void draw_button(const window_object& button, std::uint8_t attr) {
  fill_cells(button.left, button.text_row, button.columns, attr);
  put_text(label_column(button), button.text_row, attr, label_of(button));
}

}  // namespace

void draw_dialog(window_object& dialog) {
  // columns and rows count the inside only: with left 1 and 76 columns the inside is 2 to 77 and
  // the right border 78.
  int right = dialog.left + dialog.columns + 1;
  int bottom = dialog.top + dialog.rows + 1;
  draw_window_frame(dialog.left, dialog.top, right, bottom, WIN_ATTR_CAPTION, WIN_ATTR_CLIENT, dialog.text);
  if (dialog.style & WS_SYSMENU) put_text(dialog.left + 1, dialog.top, WIN_ATTR_CAPTION, "[-]");
  if (dialog.style & WS_MINIMIZEBOX) put_text(right - 4, dialog.top, WIN_ATTR_CAPTION, "\x19");
  if (dialog.style & WS_MAXIMIZEBOX) put_text(right - 2, dialog.top, WIN_ATTR_CAPTION, "\x18");
  window_object* has_focus = focused(dialog);
  window_object* presses = enter_button(dialog);
  for (auto& control : dialog.controls) {
    switch (control->kind) {
      case control_class::STATIC: draw_static(*control); break;
      case control_class::EDIT: draw_edit(*control); break;
      case control_class::BUTTON:
        // Focus is tested first because enter_button also returns a focused button; the default
        // colour thus appears only while the focus is on something other than a button.
        draw_button(*control, control.get() == has_focus ? WIN_ATTR_BUTTON_FOCUS
                              : control.get() == presses ? WIN_ATTR_BUTTON_DEFAULT
                                                         : WIN_ATTR_BUTTON);
        break;
    }
  }
  if (!has_focus) return;
  if (has_focus->kind == control_class::EDIT) {
    // The cursor stands after the last character shown; in a full bordered field that is the cell
    // of the closing bracket.
    int typed = std::min(static_cast<int>(has_focus->text.size()), edit_capacity(*has_focus));
    place_cursor(edit_text_column(*has_focus) + typed, has_focus->text_row);
  } else {
    place_cursor(is_button(has_focus) ? label_column(*has_focus) : has_focus->left, has_focus->text_row);
  }
}

}  // namespace platform
