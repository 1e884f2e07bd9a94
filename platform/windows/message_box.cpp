// MessageBox: a framed box centred on the screen with an icon, the text and
// a row of buttons, chosen with the keyboard; what it covered comes back.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/windows/text_drawing.h"
#include "platform/windows/text_windows.h"
#include "platform/windows/windows_api.h"

namespace platform {
namespace {

constexpr int TEXT_WIDTH = 60;  // longer lines are broken
constexpr int BUTTON_GAP = 2;

struct button {
  const char* label;
  int answer;
};

std::vector<button> buttons_of(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Annuler", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{"Abandonner", IDABORT}, {"R\xE9" "essayer", IDRETRY}, {"Ignorer", IDIGNORE}};
    case MB_YESNOCANCEL: return {{"Oui", IDYES}, {"Non", IDNO}, {"Annuler", IDCANCEL}};
    case MB_YESNO: return {{"Oui", IDYES}, {"Non", IDNO}};
    case MB_RETRYCANCEL: return {{"R\xE9" "essayer", IDRETRY}, {"Annuler", IDCANCEL}};
    default: return {{"OK", IDOK}};
  }
}

// The answer of Escape and of the close command: Cancel where there is
// one, OK for a box with OK alone, none otherwise.
int escape_answer(const std::vector<button>& buttons) {
  for (const button& b : buttons)
    if (b.answer == IDCANCEL) return IDCANCEL;
  return buttons.size() == 1 ? buttons[0].answer : 0;
}

struct icon {
  const char* glyph;
  std::uint8_t attr;
};

std::optional<icon> icon_of(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return icon{" X ", WIN_ATTR_ICON_STOP};
    case MB_ICONQUESTION: return icon{" ? ", WIN_ATTR_ICON};
    case MB_ICONEXCLAMATION: return icon{" ! ", WIN_ATTR_ICON};
    case MB_ICONASTERISK: return icon{" i ", WIN_ATTR_ICON};
    default: return std::nullopt;
  }
}

std::vector<std::string> text_lines(const char* text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (*p != '\r') {
      line += *p;
      if (line.size() == TEXT_WIDTH) {
        lines.push_back(line);
        line.clear();
      }
    }
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

int button_width(const button& b) { return static_cast<int>(std::string_view(b.label).size()) + 4; }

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

int choose(const std::vector<button>& buttons, std::size_t& focus, const std::vector<int>& button_columns,
           int button_row) {
  int escape = escape_answer(buttons);
  std::size_t count = buttons.size();
  for (;;) {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t attr = i == focus ? WIN_ATTR_BUTTON_FOCUS : WIN_ATTR_BUTTON;
      fill_cells(button_columns[i], button_row, button_width(buttons[i]), attr);
      put_text(button_columns[i] + 2, button_row, attr, buttons[i].label);
    }
    place_cursor(button_columns[focus] + 2, button_row);
    int key = read_key();
    if (key == 0) {
      int scan = read_key();
      if (scan == SCAN_SHIFT_TAB || scan == SCAN_LEFT || scan == SCAN_UP)
        focus = (focus + count - 1) % count;
      else if (scan == SCAN_RIGHT || scan == SCAN_DOWN)
        focus = (focus + 1) % count;
      else if (scan == SCAN_ALT_F4 && escape)
        return escape;
    } else if (key == 9) {
      focus = (focus + 1) % count;
    } else if (key == 13 || key == ' ') {
      return buttons[focus].answer;
    } else if (key == 27) {
      if (escape) return escape;
    } else {
      // A button is also chosen by the first letter of its label.
      for (const button& b : buttons)
        if (std::toupper(key) == std::toupper(static_cast<unsigned char>(b.label[0]))) return b.answer;
    }
  }
}

}  // namespace
}  // namespace platform

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  using namespace platform;
  std::vector<button> buttons = buttons_of(type);
  std::optional<icon> symbol = icon_of(type);
  std::vector<std::string> lines = text_lines(text);
  std::string title = caption ? caption : "Erreur";

  int text_width = 0;
  for (const std::string& line : lines) text_width = std::max(text_width, static_cast<int>(line.size()));
  int icon_width = symbol ? 5 : 0;
  int buttons_width = -BUTTON_GAP;
  for (const button& b : buttons) buttons_width += button_width(b) + BUTTON_GAP;
  int inner = std::max({icon_width + text_width, buttons_width, static_cast<int>(title.size()) + 2}) + 4;
  inner = std::min(inner, SCREEN_COLUMNS - 4);
  int height = static_cast<int>(lines.size()) + 5;
  int left = (SCREEN_COLUMNS - inner - 2) / 2 + 1;
  int top = (SCREEN_ROWS - height) / 2 + 1;
  int right = left + inner + 1;
  int bottom = top + height - 1;

  std::uint8_t attr = current_attribute();
  int cursor_column = screen_cursor_column();
  int cursor_row = screen_cursor_row();
  saved_area covered{left, top, right, bottom};

  draw_window_frame(left, top, right, bottom, WIN_ATTR_CAPTION, WIN_ATTR_CLIENT, title);
  if (symbol) put_text(left + 3, top + 2, symbol->attr, symbol->glyph);
  for (std::size_t i = 0; i < lines.size(); ++i)
    put_text(left + 3 + icon_width, top + 2 + static_cast<int>(i), WIN_ATTR_CLIENT, lines[i]);
  std::vector<int> button_columns;
  int column = left + 1 + (inner - buttons_width) / 2;
  for (const button& b : buttons) {
    button_columns.push_back(column);
    column += button_width(b) + BUTTON_GAP;
  }
  std::size_t focus = std::min<std::size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  int answer = choose(buttons, focus, button_columns, bottom - 1);

  covered.restore();
  set_attribute(attr);
  place_cursor(cursor_column, cursor_row);
  return answer;
}
