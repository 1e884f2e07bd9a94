// The modal dialog manager: a dialog template laid out in cells, its
// controls drawn on the cell screen, the keyboard moving the focus, typing
// into edit controls and pressing buttons.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/windows/dialog_manager.h"
#include "platform/windows/dialog_template.h"
#include "platform/windows/dialog_window.h"
#include "platform/windows/text_windows.h"
#include "platform/windows/windows_api.h"

namespace platform {
namespace {

// The dialogs running, innermost last; handles are checked against them.
std::vector<window_object*>& running_dialogs() {
  // Built on first use and kept until the program exits. It holds bare pointers; each dialog is
  // owned by its run_dialog call.
  static std::vector<window_object*> dialogs;
  return dialogs;
}

// Compares addresses without reading through the handle, so null or the handle of a closed dialog
// can be passed here.
bool is_window(HWND window) {
  for (window_object* dialog : running_dialogs()) {
    if (dialog == window) return true;
    for (auto& control : dialog->controls)
      if (control.get() == window) return true;
  }
  return false;
}

// Converts the template's units to absolute screen cells once, so drawing and typing need no
// further conversion. Controls point back to the dialog, which therefore has to stay at its heap
// address; returning the unique_ptr does not move it.
std::unique_ptr<window_object> create_dialog(const dialog_template& layout, DLGPROC procedure) {
  auto dialog = std::make_unique<window_object>();
  dialog->text = layout.caption;
  dialog->style = layout.style;
  dialog->procedure = procedure;
  // The frame and caption line surround the client area.
  dialog->left = 1 + dialog_columns(layout.x);
  dialog->top = 1 + dialog_rows(layout.y);
  dialog->columns = dialog_columns(layout.width);
  dialog->rows = dialog_rows(layout.height);
  int client_left = dialog->left + 1;
  int client_top = dialog->top + 1;
  for (const dialog_control& item : layout.controls) {
    auto control = std::make_unique<window_object>();
    control->dialog = dialog.get();
    control->id = item.id;
    control->kind = item.kind;
    control->style = item.style;
    control->text = item.text;
    control->left = client_left + dialog_columns(item.x);
    control->top = client_top + dialog_rows(item.y);
    control->columns = dialog_columns(item.width);
    // The minimum of one keeps draw_static's row loop from skipping a control whose height
    // converts to no rows.
    control->rows = std::max(1, dialog_rows(item.height));
    // One line of text (8 units high) centred in the control's height.
    control->text_row = client_top + dialog_rows(item.y + (item.height - 8) / 2);
    dialog->controls.push_back(std::move(control));
  }
  return dialog;
}

bool takes_focus(const window_object& control) {
  return control.kind != control_class::STATIC && (control.style & WS_TABSTOP);
}

// Also gives 0 when no control takes the focus, so the focused control can then be a static.
std::size_t first_focus(const window_object& dialog) {
  for (std::size_t i = 0; i < dialog.controls.size(); ++i)
    if (takes_focus(*dialog.controls[i])) return i;
  return 0;
}

// Moves the focus step controls on, round the controls first..first+count.
void move_focus_within(window_object& dialog, std::size_t first, std::size_t count, int step) {
  // dialog.focus counts from the first control of the dialog, at from the first control of the
  // range.
  std::size_t at = dialog.focus - first;
  for (std::size_t tries = 0; tries < count; ++tries) {
    // Adding count before the modulo keeps a backward step from going negative: with 4 controls,
    // at 0 and step -1, (0 + 4 - 1) % 4 is 3. The last try lands on the starting control again, so
    // the focus stays put when no other control takes it.
    at = static_cast<std::size_t>(static_cast<int>(at) + static_cast<int>(count) + step) % count;
    if (takes_focus(*dialog.controls[first + at])) {
      dialog.focus = first + at;
      return;
    }
  }
}

// All controls form one ring here, so Tab crosses group borders. An empty dialog gives a count of
// 0 and the loop, with its modulo, is never entered.
void move_focus(window_object& dialog, int step) { move_focus_within(dialog, 0, dialog.controls.size(), step); }

// The arrows move the focus within its group: from a control of style
// WS_GROUP up to the next one. Controls before the first WS_GROUP are in
// no group, and the arrows leave their focus alone.
void move_focus_in_group(window_object& dialog, int step) {
  auto starts_group = [&](std::size_t i) { return (dialog.controls[i]->style & WS_GROUP) != 0; };
  // first stays one past the control being tested, so the unsigned index can reach 0, meaning no
  // group start was found, without wrapping. In a box of three buttons followed by a static that
  // has WS_GROUP, focus 2 takes first from 3 down to 1, then to 0; end becomes 3, and the arrows
  // go round controls 0 to 2.
  std::size_t first = dialog.focus + 1;
  while (first > 0 && !starts_group(first - 1)) --first;
  if (first == 0) return;
  --first;
  std::size_t end = first + 1;
  while (end < dialog.controls.size() && !starts_group(end)) ++end;
  move_focus_within(dialog, first, end - first, step);
}

// The button whose mnemonic is key, or null.
window_object* mnemonic_button(window_object& dialog, int key) {
  for (auto& control : dialog.controls) {
    std::size_t mark = control->text.find('&');
    // A '&' at the very end of the text marks nothing, and the size test keeps the next line from
    // reading past it.
    if (!is_button(control.get()) || mark == std::string::npos || mark + 1 >= control->text.size()) continue;
    int mnemonic = static_cast<unsigned char>(control->text[mark + 1]);
    // Case is ignored, so both o and O choose "&Oui". If two buttons share a letter, the first in
    // template order wins.
    if (std::toupper(key) == std::toupper(mnemonic)) return control.get();
  }
  return nullptr;
}

// Calls the procedure directly, with no queue, so dialog.ended may already be set when this
// returns.
BOOL send(window_object& dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return dialog.procedure(&dialog, message, wparam, lparam);
}

void type_into(window_object& edit, int key) {
  if (key == KEY_BACKSPACE) {
    if (!edit.text.empty()) edit.text.pop_back();
  } else if (key >= 32 && key != 127) {
    // SetWindowText may have stored more than the field holds; typing is then refused, while
    // Backspace still shortens the text.
    if (static_cast<int>(edit.text.size()) < edit_capacity(edit))
      edit.text += static_cast<char>(key);
    else
      write_char(7);
  }
}

// The order of the tests decides who gets a key. Tab, Enter and Escape never reach an edit
// control; a space presses a focused button but is typed into an edit. Mnemonics come last, so
// they work only while the focus is not on an edit control.
void handle_key(window_object& dialog, int key) {
  window_object* has_focus = focused(dialog);
  if (key == 0) {
    // A 0 announces an extended key, and its scan code has to be fetched by a second read, or it
    // would be taken for a typed character next time round.
    int scan = read_key();
    if (scan == SCAN_SHIFT_TAB) {
      move_focus(dialog, -1);
    } else if (scan == SCAN_LEFT || scan == SCAN_UP) {
      move_focus_in_group(dialog, -1);
    } else if (scan == SCAN_RIGHT || scan == SCAN_DOWN) {
      move_focus_in_group(dialog, 1);
    } else if (scan == SCAN_ALT_F4) {
      // Left to the default handling, the close command becomes Cancel.
      if (!send(dialog, WM_SYSCOMMAND, SC_CLOSE, 0) && !dialog.ended) send(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  } else if (key == KEY_TAB) {
    move_focus(dialog, 1);
  } else if (key == KEY_ENTER) {
    window_object* button = enter_button(dialog);
    // With the focus on BOITE's edit control this sends 102, its default button; a dialog without
    // such a button gets IDOK.
    send(dialog, WM_COMMAND, button ? static_cast<WPARAM>(button->id) : IDOK, 0);
  } else if (key == KEY_ESCAPE) {
    send(dialog, WM_COMMAND, IDCANCEL, 0);
  } else if (key == ' ' && is_button(has_focus)) {
    send(dialog, WM_COMMAND, static_cast<WPARAM>(has_focus->id), 0);
  } else if (has_focus && has_focus->kind == control_class::EDIT) {
    type_into(*has_focus, key);
  } else if (window_object* button = mnemonic_button(dialog, key)) {
    send(dialog, WM_COMMAND, static_cast<WPARAM>(button->id), 0);
  }
}

// Keeps the running dialog registered while it runs, also when a test's
// scripted keyboard runs dry and unwinds it.
struct running_dialog {
  explicit running_dialog(window_object* dialog) { running_dialogs().push_back(dialog); }
  // Dialogs nest, the inner one ending before the outer goes on, so the last entry is this dialog.
  ~running_dialog() { running_dialogs().pop_back(); }
  // A copy would remove a second entry on destruction, taking an outer dialog off the list.
  running_dialog(const running_dialog&) = delete;
  running_dialog& operator=(const running_dialog&) = delete;
};

}  // namespace

int run_dialog(const dialog_template& layout, DLGPROC procedure, LPARAM init_param) {
  std::unique_ptr<window_object> dialog = create_dialog(layout, procedure);
  // Registered before WM_INITDIALOG, since GetDlgItem and the text calls refuse unlisted windows.
  // Declared after dialog, it is destroyed first, so the list never holds a freed window.
  running_dialog running{dialog.get()};
  // Set before WM_INITDIALOG so that a focus_control call made there has the last word.
  dialog->focus = first_focus(*dialog);
  send(*dialog, WM_INITDIALOG, 0, init_param);
  // A procedure that ends the dialog during WM_INITDIALOG gets it closed without a draw or a key
  // read.
  while (!dialog->ended) {
    draw_dialog(*dialog);
    handle_key(*dialog, read_key());
  }
  return dialog->result;
}

void focus_control(HWND control) {
  // The list is checked first because control->dialog may be read only for a live window. A
  // dialog's own handle has no parent and is ignored.
  if (!is_window(control) || !control->dialog) return;
  auto& controls = control->dialog->controls;
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i].get() == control) control->dialog->focus = i;
}

}  // namespace platform

int DialogBox(HINSTANCE, LPCSTR template_name, HWND, DLGPROC procedure) {
  using namespace platform;
  const dialog_template* layout = template_name ? find_dialog_template(template_name) : nullptr;
  // Returns before the screen is touched, so a failed call leaves it as it was.
  if (!layout || !procedure) return -1;
  set_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
  set_attribute(WIN_ATTR_DESKTOP);
  clear_window();
  return run_dialog(*layout, procedure);
}

BOOL EndDialog(HWND dialog, int result) {
  // A non-null dialog member marks a control, which cannot be ended.
  if (!platform::is_window(dialog) || dialog->dialog) return FALSE;
  // Only sets the flag: the window lives on until the procedure returns and run_dialog's loop sees
  // it.
  dialog->ended = true;
  dialog->result = result;
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  if (!platform::is_window(dialog) || dialog->dialog) return nullptr;
  // If several controls share an id, as the statics of a message box share -1, the first in
  // template order is returned.
  for (auto& control : dialog->controls)
    if (control->id == id) return control.get();
  return nullptr;
}

int GetWindowText(HWND window, LPSTR buffer, int max_count) {
  if (!buffer || max_count <= 0) return 0;
  if (!platform::is_window(window)) {
    buffer[0] = '\0';
    return 0;
  }
  // max_count includes the terminating null: with 5, a text of 10 characters gives 4 and the null,
  // and 4 is returned.
  std::size_t count = std::min(window->text.size(), static_cast<std::size_t>(max_count - 1));
  std::memcpy(buffer, window->text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

void SetWindowText(HWND window, LPCSTR text) {
  // The text is stored uncut, and run_dialog shows it at its next redraw, before the next key is
  // read.
  if (platform::is_window(window)) window->text = text ? text : "";
}
