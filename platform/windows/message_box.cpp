// MessageBox: its layout as a dialog template, run by the dialog manager
// over the screen; what the box covered comes back when it closes.
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/windows/dialog_manager.h"
#include "platform/windows/message_box_layout.h"
#include "platform/windows/text_drawing.h"
#include "platform/windows/text_windows.h"
#include "platform/windows/windows_api.h"

namespace platform {
namespace {

// A button ends the box with its id. Escape and the close command (both
// IDCANCEL) answer Cancel where there is one, OK in the box of OK alone
// (no other box has OK without Cancel), and nothing otherwise.
BOOL message_box_procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    focus_control(GetDlgItem(box, static_cast<int>(lparam)));
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  int answer = static_cast<int>(wparam);
  if (answer == IDCANCEL && !GetDlgItem(box, IDCANCEL)) answer = GetDlgItem(box, IDOK) ? IDOK : 0;
  if (answer != 0 && GetDlgItem(box, answer)) EndDialog(box, answer);
  return TRUE;
}

// The cells a box covers, to put back when it closes.
struct saved_area {
  int left, top, right, bottom;
  std::vector<cell> cells;

  saved_area(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {
    for (int row = top; row <= bottom; ++row)
      for (int column = left; column <= right; ++column) cells.push_back(screen_cell(column, row));
  }
  void restore() const {
    std::size_t i = 0;
    for (int row = top; row <= bottom; ++row)
      for (int column = left; column <= right; ++column, ++i)
        put_text(column, row, cells[i].attr, std::string(1, static_cast<char>(cells[i].ch)));
  }
};

}  // namespace
}  // namespace platform

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  using namespace platform;
  message_box_layout box = lay_out_message_box(text, caption, type);
  const dialog_template& layout = box.layout;
  // The frame around the client area, as the dialog manager draws it.
  int left = 1 + dialog_columns(layout.x);
  int top = 1 + dialog_rows(layout.y);
  saved_area covered{left, top, left + dialog_columns(layout.width) + 1, top + dialog_rows(layout.height) + 1};
  std::uint8_t attr = current_attribute();
  int cursor_column = screen_cursor_column();
  int cursor_row = screen_cursor_row();

  int answer = run_dialog(layout, message_box_procedure, box.default_button);

  covered.restore();
  set_attribute(attr);
  place_cursor(cursor_column, cursor_row);
  return answer;
}
