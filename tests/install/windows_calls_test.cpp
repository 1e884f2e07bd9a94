/*
 * Checks Windows calls that work on the cell screen and a scripted keyboard: dialogs, window
 * texts, message boxes, the version number and the starting of programs. A dialog test queues its
 * keys, calls DialogBox and compares what recording_proc was sent, while answer_with records the
 * screen at each wait for a key. The recorder keeps its findings in variables shared by the whole
 * namespace, so a test that runs several recorded dialogs has to call fresh() between them.
 */
#include <sys/stat.h>

#include <utility>

#include "install_fixture.h"
#include "platform/settings.h"
#include "platform/windows/dialog_template.h"
#include "platform/windows/message_box_layout.h"
#include "platform/windows/text_windows.h"
#include "platform/windows/windows_api.h"

namespace {

using platform::SCAN_ALT_F4;
using platform::SCAN_SHIFT_TAB;

const std::string ESC = "\x1b";
const std::string SHIFT_TAB = extended(SCAN_SHIFT_TAB);
const std::string ALT_F4 = extended(SCAN_ALT_F4);

// A dialog procedure that records what it is sent. Cancel ends the dialog
// with 7, after the text of the edit control is kept.
std::vector<std::pair<UINT, WPARAM>> received;
std::string edit_text_at_end;
// The recorder's answer to WM_SYSCOMMAND: FALSE leaves the close command to the default handling,
// TRUE claims it.
BOOL handles_close = FALSE;

BOOL recording_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  received.emplace_back(message, wparam);
  if (message == WM_COMMAND && wparam == IDCANCEL) {
    char text[200];
    // Read while the dialog is still open, since the caller gets nothing but the 7 back from
    // DialogBox.
    GetWindowText(GetDlgItem(dialog, 103), text, sizeof text);
    edit_text_at_end = text;
    EndDialog(dialog, 7);
  }
  if (message == WM_SYSCOMMAND) return handles_close;
  return message == WM_INITDIALOG;
}

class windows_calls_test : public install_fixture {
 protected:
  void SetUp() override {
    install_fixture::SetUp();
    fresh();
  }
  // Also called inside a test, between the rows of a table, so that keys and messages of one run
  // do not count in the next. It puts handles_close back to FALSE, so a test that wants TRUE sets
  // it afterwards.
  static void fresh() {
    platform::reset_console();
    platform::reset_keyboard();
    received.clear();
    edit_text_at_end.clear();
    handles_close = FALSE;
  }
  // The keys are queued before the dialog starts; the answers come one at a time, each after the
  // screen has been recorded. Empty keys with the answer ESC thus give the untouched dialog as the
  // first screen.
  int run_dialog(const std::string& keys, std::vector<std::string> answers = {}) {
    platform::script_keys(keys);
    answer_with(std::move(answers));
    return DialogBox(platform::program_instance(), "BOITE", nullptr, recording_proc);
  }
  std::vector<WPARAM> commands() const {
    std::vector<WPARAM> ids;
    for (auto [message, wparam] : received)
      if (message == WM_COMMAND) ids.push_back(wparam);
    return ids;
  }
};

// Checks the attribute of every cell the text covers, so a run of spaces still tests the colour.
void expect_at(const screen_shot& screen, int x, int y, const std::string& text, int attr) {
  EXPECT_EQ(screen.text(x, y, static_cast<int>(text.size())), text) << "at (" << x << ", " << y << ")";
  for (int i = 0; i < static_cast<int>(text.size()); ++i)
    EXPECT_EQ(screen.attr(x + i, y), attr) << "attribute at (" << x + i << ", " << y << ")";
}

// A column is 4 units wide and fractions are dropped: 306 / 4 gives 76 client columns, 3 to 78,
// and 92 / 4 = 23 puts the edit control at column 3 + 23 = 26.
TEST_F(windows_calls_test, dialog_units_become_cells) {
  EXPECT_EQ(run_dialog("", {ESC}), 7);
  const screen_shot& shown = screens.at(0);
  // The dialog at (6, 15), 306 x 108 units: client cells 3 to 78, rows 3
  // to 15, inside a frame with the caption on its top line.
  expect_at(shown, 2, 2, "\xC9[-]", platform::WIN_ATTR_CAPTION);
  // Centred in the 78 columns of the frame: (78 - 29) / 2 leaves 24 whole cells after the frame's
  // start at column 2, hence column 26.
  expect_at(shown, 26, 2, "Installation du ORMEK SYS QX3", platform::WIN_ATTR_CAPTION);
  expect_at(shown, 79, 2, "\xBB", platform::WIN_ATTR_CAPTION);
  expect_at(shown, 2, 16, "\xC8\xCD", platform::WIN_ATTR_CAPTION);
  expect_at(shown, 79, 16, "\xBC", platform::WIN_ATTR_CAPTION);
  expect_at(shown, 3, 3, std::string(76, ' '), platform::WIN_ATTR_CLIENT);
  expect_at(shown, 1, 1, " ", platform::WIN_ATTR_DESKTOP);
  expect_at(shown, 1, 17, std::string(80, ' '), platform::WIN_ATTR_DESKTOP);
  expect_at(shown, 1, 25, std::string(80, ' '), platform::WIN_ATTR_DESKTOP);
  // The static text at (5, 24) wraps in its 21 cells over two rows.
  expect_at(shown, 4, 6, "Repertoire ", platform::WIN_ATTR_CLIENT);
  expect_at(shown, 4, 7, "d'installation: ", platform::WIN_ATTR_CLIENT);
  // The edit control at (92, 20), 205 units wide: 51 cells with a border.
  expect_at(shown, 26, 6, "[", platform::WIN_ATTR_CLIENT);
  // The brackets take columns 26 and 76 of the 51 cells, which leaves 49 for text.
  expect_at(shown, 27, 6, std::string(49, ' '), platform::WIN_ATTR_EDIT);
  expect_at(shown, 76, 6, "]", platform::WIN_ATTR_CLIENT);
  // The buttons on row 12; the focus starts on the first control.
  expect_at(shown, 7, 12, "Lance l'installation", platform::WIN_ATTR_BUTTON);
  expect_at(shown, 60, 12, "Fin du programme", platform::WIN_ATTR_BUTTON_FOCUS);
  EXPECT_EQ(std::make_pair(shown.cursor_x, shown.cursor_y), std::make_pair(60, 12));
}

TEST_F(windows_calls_test, focus_and_enter) {
  struct row {
    const char* name;
    std::string keys;
    std::vector<WPARAM> pressed;
  };
  // Tab goes through 101, 102 and 103 and back to 101, passing over the static text. On the edit
  // control, 103, Enter stands for the default button 102, but a space is text, so the last row
  // expects no press.
  const row rows[] = {
      {"Enter presses the focused first button", "\r", {101}},
      {"Tab moves to the default button", "\t\r", {102}},
      {"on the edit control Enter presses the default button", "\t\t\r", {102}},
      {"Tab wraps round", "\t\t\t\r", {101}},
      {"Shift+Tab moves back to the edit control", SHIFT_TAB + "\r", {102}},
      {"Shift+Tab three times is back at the start", SHIFT_TAB + SHIFT_TAB + SHIFT_TAB + "\r", {101}},
      {"space presses the focused button", "\t ", {102}},
      {"space on the edit control is typed", "\t\t ", {}},
  };
  for (const row& r : rows) {
    fresh();
    EXPECT_EQ(run_dialog(r.keys + ESC), 7) << r.name;
    // The buttons' own commands leave the dialog open, so each run ends with the added ESC, which
    // shows up as a last IDCANCEL.
    std::vector<WPARAM> expected = r.pressed;
    expected.push_back(IDCANCEL);
    EXPECT_EQ(commands(), expected) << r.name;
  }
  // The button Enter would press shows it, and the cursor sits in the edit
  // control after its text.
  fresh();
  run_dialog("\t\tab", {ESC});
  expect_at(screens.at(0), 7, 12, "Lance l'installation", platform::WIN_ATTR_BUTTON_DEFAULT);
  expect_at(screens.at(0), 27, 6, "ab ", platform::WIN_ATTR_EDIT);
  EXPECT_EQ(std::make_pair(screens.at(0).cursor_x, screens.at(0).cursor_y), std::make_pair(29, 6));
}

TEST_F(windows_calls_test, edit_control_takes_what_fits_its_width) {
  // Of the 60 characters 49 fit and 11 ring the bell. Two backspaces leave 47, and the two
  // characters typed after them fill the control again without a bell.
  EXPECT_EQ(run_dialog("\t\t" + std::string(60, 'x') + "\b\by\xE9" + ESC), 7);
  EXPECT_EQ(edit_text_at_end, std::string(47, 'x') + "y\xE9");
  EXPECT_EQ(platform::bell_count(), 11);
}

TEST_F(windows_calls_test, close_command) {
  // Left to the default handling, the close command becomes Cancel.
  EXPECT_EQ(run_dialog(ALT_F4), 7);
  // Index 1, because one message is sent at the start, before the key is handled.
  EXPECT_EQ(received.at(1), std::make_pair(WM_SYSCOMMAND, SC_CLOSE));
  EXPECT_EQ(received.at(2), std::make_pair(WM_COMMAND, static_cast<WPARAM>(IDCANCEL)));
  fresh();
  // With the close command claimed, Alt+F4 no longer turns into Cancel; the ESC has to end the
  // dialog, and a single IDCANCEL is recorded.
  handles_close = TRUE;
  EXPECT_EQ(run_dialog(ALT_F4 + ESC), 7);
  EXPECT_EQ(received.at(1), std::make_pair(WM_SYSCOMMAND, SC_CLOSE));
  EXPECT_EQ(commands(), std::vector<WPARAM>{IDCANCEL});
}

// Does all its checks during WM_INITDIALOG and ends the dialog there; the result 3 tells the
// caller that it got to the end.
BOOL text_calls_proc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  HWND edit = GetDlgItem(dialog, 103);
  // Longer than the 49 cells of the control: the limit on typing does not apply to text set by the
  // program.
  SetWindowText(edit, std::string(100, 'd').c_str());
  char text[120];
  struct row {
    HWND window;
    int limit;
    std::string expected;
  };
  // The limit counts the terminating zero: 80 gives 79 characters, and 1 leaves room for the zero
  // alone. A control that does not exist, 999, reads as empty.
  const row rows[] = {
      {edit, 80, std::string(79, 'd')},
      {edit, 120, std::string(100, 'd')},
      {edit, 1, ""},
      {GetDlgItem(dialog, 101), 80, "Fin du programme"},
      {dialog, 80, "Installation du ORMEK SYS QX3"},
      {GetDlgItem(dialog, 999), 80, ""},
  };
  for (const row& r : rows) {
    // Filled anew for each row, so that neither an old text nor a call that writes nothing can
    // pass for the expected result.
    std::fill(std::begin(text), std::end(text), '?');
    EXPECT_EQ(GetWindowText(r.window, text, r.limit), static_cast<int>(r.expected.size())) << r.expected;
    EXPECT_EQ(std::string(text), r.expected);
  }
  EndDialog(dialog, 3);
  return TRUE;
}

TEST_F(windows_calls_test, boite_template_values) {
  const platform::dialog_template* boite = platform::find_dialog_template("BOITE");
  ASSERT_NE(boite, nullptr);
  EXPECT_EQ(boite->style, 0x90CF0040u);
  EXPECT_EQ(std::string(boite->font) + " " + std::to_string(boite->point_size), "MS Sans Serif 8");
  struct row {
    int id;
    DWORD style;
  };
  // Child, visible, tab stop (+ default push button | + border); the
  // static text: child, visible, group.
  const row rows[] = {{101, 0x50010000u}, {102, 0x50010001u}, {103, 0x50810000u}, {-1, 0x50020000u}};
  // Stops the test on a different count, as the loop indexes the controls by position.
  ASSERT_EQ(boite->controls.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(boite->controls[i].id, rows[i].id) << i;
    EXPECT_EQ(boite->controls[i].style, rows[i].style) << rows[i].id;
  }
}

TEST_F(windows_calls_test, window_texts_and_templates) {
  // Ended during its initialisation, the dialog reads no key.
  EXPECT_EQ(DialogBox(platform::program_instance(), "BOITE", nullptr, text_calls_proc), 3);
  // An unknown template gives -1 without running the procedure, which would have ended with 3.
  EXPECT_EQ(DialogBox(platform::program_instance(), "AUTRE", nullptr, text_calls_proc), -1);
  EXPECT_EQ(GetDlgItem(nullptr, 103), nullptr);
}

TEST_F(windows_calls_test, message_box_buttons_and_keys) {
  struct row {
    UINT type;
    std::string keys;
    int answer;
    std::vector<std::string> labels;
  };
  const std::string right = extended(platform::SCAN_RIGHT);
  // ESC and Alt+F4 give the Cancel answer where there is one, and OK in a box with OK alone. A
  // yes/no box ignores both, so its row needs the "o" to close. Letters choose the button whose
  // label starts with them.
  const row rows[] = {
      {MB_OK, "\r", IDOK, {"OK"}},
      {MB_OK, ESC, IDOK, {"OK"}},
      {MB_OKCANCEL, "\r", IDOK, {"OK", "Annuler"}},
      {MB_OKCANCEL, ESC, IDCANCEL, {"OK", "Annuler"}},
      {MB_OKCANCEL, "\t\r", IDCANCEL, {"OK", "Annuler"}},
      {MB_OKCANCEL, ALT_F4, IDCANCEL, {"OK", "Annuler"}},
      {MB_YESNO, "\r", IDYES, {"Oui", "Non"}},
      {MB_YESNO, "n", IDNO, {"Oui", "Non"}},
      {MB_YESNO, ESC + ALT_F4 + "o", IDYES, {"Oui", "Non"}},
      {MB_YESNO, right + "\r", IDNO, {"Oui", "Non"}},
      {MB_YESNO | MB_DEFBUTTON2, "\r", IDNO, {"Oui", "Non"}},
      {MB_YESNOCANCEL, ESC, IDCANCEL, {"Oui", "Non", "Annuler"}},
      {MB_RETRYCANCEL, "r", IDRETRY, {"R\xE9" "essayer", "Annuler"}},
      {MB_ABORTRETRYIGNORE, "i", IDIGNORE, {"Abandonner", "R\xE9" "essayer", "Ignorer"}},
  };
  for (const row& r : rows) {
    fresh();
    // What the box covers comes back when it closes.
    for (int y = 1; y <= platform::SCREEN_ROWS; ++y) {
      platform::move_cursor(1, y);
      platform::set_attribute(static_cast<std::uint8_t>(y));
      // Each row gets its own letter, 'b' to 'z', and attribute, so a row put back in the wrong
      // place is noticed. The last row stops at 79 characters to keep the cursor from running past
      // the end of the screen.
      platform::write_text(std::string(y == platform::SCREEN_ROWS ? 79 : 80, static_cast<char>('a' + y)).c_str());
    }
    // The box must also restore the cursor and the current attribute, so both get values to
    // compare afterwards.
    platform::move_cursor(5, 5);
    platform::set_attribute(0x42);
    screen_shot before;
    answer_with({r.keys});
    EXPECT_EQ(MessageBox(nullptr, "Le texte", "Titre", r.type), r.answer) << r.keys;
    const screen_shot& open = screens.at(0);
    EXPECT_TRUE(open.shows(" Titre ") && open.shows("Le texte")) << r.keys;
    for (const std::string& label : r.labels) EXPECT_TRUE(open.shows(label)) << label;
    screen_shot after;
    EXPECT_TRUE(after.same_cells(before)) << r.keys;
    EXPECT_EQ(std::make_pair(after.cursor_x, after.cursor_y), std::make_pair(5, 5));
    EXPECT_EQ(platform::current_attribute(), 0x42);
  }
}

TEST_F(windows_calls_test, message_box_icons_and_default_caption) {
  const std::pair<UINT, std::string> icons[] = {
      {MB_ICONHAND, " X "}, {MB_ICONQUESTION, " ? "}, {MB_ICONEXCLAMATION, " ! "}, {MB_ICONINFORMATION, " i "}};
  for (const auto& [style, glyph] : icons) {
    fresh();
    answer_with({"\r"});
    MessageBox(nullptr, "Le texte", nullptr, style | MB_OK);
    const screen_shot& open = screens.at(0);
    auto [x, y] = open.find(glyph + "  Le texte");
    // A text that is not found gives (0, 0), which is no cell and must not reach attr().
    ASSERT_NE(x, 0) << glyph;
    // The glyph is padded with a blank on each side, so the sign itself is at x + 1.
    EXPECT_EQ(open.attr(x + 1, y), style == MB_ICONHAND ? platform::WIN_ATTR_ICON_STOP : platform::WIN_ATTR_ICON);
    EXPECT_TRUE(open.shows(" Erreur ")) << glyph;
  }
}

TEST_F(windows_calls_test, message_box_layout_breaks_long_lines_and_stays_inside_the_box) {
  const std::string text = std::string(130, 'x') + "\nfin";
  platform::message_box_layout box =
      platform::lay_out_message_box(text.c_str(), "T", MB_ICONQUESTION | MB_YESNOCANCEL | MB_DEFBUTTON3);
  const platform::dialog_template& layout = box.layout;
  std::vector<std::string> lines;
  int buttons_row = -1;
  for (const platform::dialog_control& c : layout.controls) {
    EXPECT_GE(c.x, 0) << c.text;
    EXPECT_LE(c.x + c.width, layout.width) << c.text;
    EXPECT_LE(c.y + c.height, layout.height) << c.text;
    if (c.kind == platform::control_class::BUTTON) buttons_row = c.y;
    // The low four bits of the style tell text lines from the icon, which is a static control too.
    if (c.kind == platform::control_class::STATIC && (c.style & 0x0F) == SS_LEFT) lines.push_back(c.text);
  }
  // Lines break at 60 characters: 130 gives 60 + 60 + 10, and the newline starts a fourth line.
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(60, 'x'), std::string(60, 'x'), std::string(10, 'x'), "fin"}));
  // A blank row between the text and the buttons, which sit on the last
  // row above the frame.
  EXPECT_EQ(buttons_row, (1 + 4 + 1) * 8);
  EXPECT_EQ(layout.height, buttons_row + 8);
  EXPECT_GE(layout.x, 0);
  // Converted to columns at 4 units each, plus 2 for the sides of the frame.
  EXPECT_LE(layout.x / 4 + layout.width / 4 + 2, platform::SCREEN_COLUMNS);
  EXPECT_EQ(box.default_button, IDCANCEL);
}

TEST_F(windows_calls_test, version_from_the_setting) {
  // The major version is in the low byte and the minor in the next: 3.10 gives 0x0A03. Without a
  // setting the answer is 3.10.
  const std::pair<std::optional<platform::windows_version>, DWORD> rows[] = {
      {platform::windows_version{3, 10}, 0x0A03},
      {platform::windows_version{4, 0}, 0x0004},
      {platform::windows_version{3, 0}, 0x0003},
      {std::nullopt, 0x0A03},
  };
  for (const auto& [setting, version] : rows) {
    platform::set_windows_setting(setting);
    EXPECT_EQ(GetVersion(), version);
  }
  platform::set_windows_setting(std::nullopt);
}

TEST_F(windows_calls_test, winexec_errors) {
  write_file(package / "plain.exe", "#!/bin/sh\n");
  write_file(package / "garbage.exe", "not a program");
  ::chmod((package / "garbage.exe").c_str(), 0755);
  // The folder gets execute permission as well, so its error 5 comes from being a folder and not
  // from missing permission as with plain.exe.
  fs::create_directory(package / "folder.exe");
  ::chmod((package / "folder.exe").c_str(), 0755);
  const std::pair<const char*, UINT> rows[] = {
      {"setup.exe", 2}, {"", 2}, {"plain.exe", 5}, {"folder.exe", 5}, {"garbage.exe", 11}, {"plain.exe/x", 3},
  };
  for (const auto& [command, code] : rows) EXPECT_EQ(WinExec(command, SW_SHOWNORMAL), code) << command;
}

}  // namespace
