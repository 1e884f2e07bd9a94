// Message box layout in cells, written as dialog units (a cell is 4 units
// across and 8 down) so that the dialog manager places it cell for cell.
#include "platform/windows/message_box_layout.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console.h"

namespace platform {
namespace {

// Works out a message box completely before anything is drawn. The type bits choose buttons and
// icon, the text is broken into lines, and the widest of text, button row and title sets the width
// of a box centred on the screen. All sums are in cells and become dialog units only when stored.
// The result goes to run_dialog, along with the id of the button that is to have the focus first.
constexpr int TEXT_WIDTH = 60;  // longer lines are broken
constexpr int BUTTON_GAP = 2;
constexpr int ICON_WIDTH = 5;   // the icon's 3 cells and a gap of 2

struct button {
  const char* label;  // its first letter chooses it
  int answer;
};

std::vector<button> buttons_of(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Annuler", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      // The literal is split because a hex escape swallows every hex digit after it, and the e
      // that follows is one.
      return {{"Abandonner", IDABORT}, {"R\xE9" "essayer", IDRETRY}, {"Ignorer", IDIGNORE}};
    case MB_YESNOCANCEL: return {{"Oui", IDYES}, {"Non", IDNO}, {"Annuler", IDCANCEL}};
    case MB_YESNO: return {{"Oui", IDYES}, {"Non", IDNO}};
    case MB_RETRYCANCEL: return {{"R\xE9" "essayer", IDRETRY}, {"Annuler", IDCANCEL}};
    // Covers MB_OK and unknown types alike, so the list is never empty; the focus index below, at
    // most size - 1, depends on that.
    default: return {{"OK", IDOK}};
  }
}

const char* icon_of(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return "HAND";
    case MB_ICONQUESTION: return "QUESTION";
    case MB_ICONEXCLAMATION: return "EXCLAMATION";
    case MB_ICONASTERISK: return "ASTERISK";
    default: return nullptr;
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
      // Lines are cut at exactly 60 characters, even inside a word: 130 characters without a
      // newline give 60, 60 and 10.
      if (line.size() == TEXT_WIDTH) {
        lines.push_back(line);
        line.clear();
      }
    }
  }
  // Null or empty text still gives one empty line, while a newline at the end of the text adds
  // none.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

int width_of(const std::string& text) { return static_cast<int>(text.size()); }

// Two cells on each side of the label, so "Annuler" takes 11.
int button_width(const button& b) { return width_of(b.label) + 4; }

// A control at client cell (column, row), columns wide and one row high.
dialog_control control_at(int id, control_class kind, std::string text, int column, int row, int columns,
                          DWORD style) {
  return {id, kind, std::move(text), column * 4, row * 8, columns * 4, 8, WS_CHILD | WS_VISIBLE | style};
}

}  // namespace

message_box_layout lay_out_message_box(LPCSTR text, LPCSTR caption, UINT type) {
  std::vector<button> buttons = buttons_of(type);
  const char* icon = icon_of(type);
  std::vector<std::string> lines = text_lines(text);
  std::string title = caption ? caption : "Erreur";

  int text_width = 0;
  for (const std::string& line : lines) text_width = std::max(text_width, width_of(line));
  int icon_width = icon ? ICON_WIDTH : 0;
  // Starts one gap short because the loop adds a gap after the last button too: "Oui" and "Non"
  // give -2 + 9 + 9 = 16, which is 7 + 2 + 7.
  int buttons_width = -BUTTON_GAP;
  for (const button& b : buttons) buttons_width += button_width(b) + BUTTON_GAP;
  int inner = std::max({icon_width + text_width, buttons_width, width_of(title) + 2}) + 4;
  // Only a long title reaches this limit; icon and text come to at most 5 + 60 + 4 = 69.
  inner = std::min(inner, SCREEN_COLUMNS - 4);
  int height = static_cast<int>(lines.size()) + 5;  // frame, blank, text, blank, buttons, frame
  int left = (SCREEN_COLUMNS - inner - 2) / 2 + 1;
  int top = (SCREEN_ROWS - height) / 2 + 1;

  // create_dialog adds 1 to the position and puts the frame outside the size, so both are taken
  // off here: left 25 is stored as 96 units and comes back as 1 + 24.
  message_box_layout box{{"", title, "", 0, (left - 1) * 4, (top - 1) * 8, inner * 4, (height - 2) * 8,
                          WS_POPUP | WS_VISIBLE | WS_CAPTION, {}},
                         0};
  std::vector<dialog_control>& controls = box.layout.controls;
  // The buttons first, in one group, so the arrows go round them.
  std::size_t focus = std::min<std::size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  int column = (inner - buttons_width) / 2;
  int button_row = static_cast<int>(lines.size()) + 2;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const button& b = buttons[i];
    // WS_GROUP on the first button alone makes the row one group. The default style follows the
    // requested button, so Enter falls back to it.
    DWORD style = WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == focus ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    controls.push_back(control_at(b.answer, control_class::BUTTON, std::string("&") + b.label, column, button_row,
                                  button_width(b), style));
    column += button_width(b) + BUTTON_GAP;
  }
  box.default_button = buttons[focus].answer;
  // The icon, or the first text line when there is no icon, has WS_GROUP to close the buttons'
  // group; without it the group would run on through the statics.
  if (icon) controls.push_back(control_at(-1, control_class::STATIC, icon, 2, 1, 3, WS_GROUP | SS_ICON));
  for (std::size_t i = 0; i < lines.size(); ++i)
    controls.push_back(control_at(-1, control_class::STATIC, lines[i], 2 + icon_width, 1 + static_cast<int>(i),
                                  width_of(lines[i]), i == 0 && !icon ? WS_GROUP | SS_LEFT : SS_LEFT));
  return box;
}

}  // namespace platform
