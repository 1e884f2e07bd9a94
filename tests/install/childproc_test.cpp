/*
 * Drives CHILDPROC with tables of messages and checks its return value, the message boxes it puts
 * up and the state it leaves behind. run_rows stores a table in the fixture and opens the dialog
 * BOITE; table_proc then sends the rows in turn while it handles WM_INITDIALOG. Since the rows
 * share one dialog, text left by one row is still there for the next, so their order matters. The
 * static pointer current lets the callback, which has no object of its own, reach the running
 * test.
 */
#include <cstring>

#include "install/windows/windows_installer.h"
#include "install_fixture.h"
#include "platform/windows/text_windows.h"

namespace {

const std::string ESC = "\x1b";

struct row {
  const char* name;
  const char* edit_text;  // set before the message; null leaves it
  UINT message;
  WPARAM wparam;
  std::vector<std::string> answers;  // keys for each message box
  BOOL returns;
  std::vector<std::vector<std::string>> shown;  // texts of each message box
};

class childproc_test : public install_fixture {
 protected:
  void SetUp() override {
    install_fixture::SetUp();
    current = this;
  }

  // Sends each row's message to CHILDPROC inside a running BOITE.
  static BOOL table_proc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    for (const row& r : current->rows) {
      // With null the text of an earlier row stays: the installation that succeeds relies on the
      // C:\ORMEK that the WM_INITDIALOG row filled in.
      if (r.edit_text) SetWindowText(GetDlgItem(dialog, 103), r.edit_text);
      current->answer_with(r.answers);
      EXPECT_EQ(CHILDPROC(dialog, r.message, r.wparam, 0), r.returns) << r.name;
      // Compared after each row, so screens may hold only the boxes of the row just sent.
      EXPECT_EQ(current->screens.size(), r.shown.size()) << r.name;
      // EXPECT_EQ does not stop the test, so the smaller size bounds the loop when a box is
      // missing or one too many appears.
      for (std::size_t i = 0; i < std::min(r.shown.size(), current->screens.size()); ++i)
        for (const std::string& text : r.shown[i]) EXPECT_TRUE(current->screens[i].shows(text)) << r.name << ": " << text;
      current->after_row(dialog);
    }
    // The 5 becomes the result of DialogBox and differs from the 0 seen when CHILDPROC itself ends
    // the dialog.
    if (current->end_after_rows) EndDialog(dialog, 5);
    return TRUE;
  }

  int run_rows(std::vector<row> table, bool end = true) {
    rows = std::move(table);
    end_after_rows = end;
    return DialogBox(platform::program_instance(), "BOITE", nullptr, table_proc);
  }

  void after_row(HWND dialog) {
    char text[100];
    GetWindowText(GetDlgItem(dialog, 103), text, sizeof text);
    edit_after.push_back(text);
    target_after.push_back(the_installer().target_dir);
  }

  static childproc_test* current;
  std::vector<row> rows;
  bool end_after_rows = true;
  // One entry per row, in table order; a second run_rows in the same test appends to them.
  std::vector<std::string> edit_after, target_after;
};

childproc_test* childproc_test::current = nullptr;

const std::vector<std::string> QUIT_BOX = {" Confirmation ", " X   Voulez vous quitter le programme", "OK", "Annuler"};

TEST_F(childproc_test, message_table) {
  write_package();
  // 3 + 97 = 100 characters; the 79 that are kept are "C:\" and 76 times L.
  std::string long_dir = "C:\\" + std::string(97, 'L');
  EXPECT_EQ(run_rows({
                {"initialisation fills the directory", nullptr, WM_INITDIALOG, 0, {}, TRUE, {}},
                {"another system command", nullptr, WM_SYSCOMMAND, 0xF020, {}, FALSE, {}},
                {"another command", nullptr, WM_COMMAND, 104, {}, FALSE, {}},
                {"another message", nullptr, 0x0200, 0, {}, FALSE, {}},
                {"quit cancelled from the button", nullptr, WM_COMMAND, 101, {ESC}, TRUE, {QUIT_BOX}},
                {"quit cancelled from the close command", nullptr, WM_SYSCOMMAND, SC_CLOSE, {ESC}, FALSE, {QUIT_BOX}},
                {"installation that asks and succeeds", nullptr, WM_COMMAND, 102, {"\r", "\r"}, TRUE,
                 {{" ?   Creation du repertoire :C:\\ORMEK", "Oui", "Non", " Erreur "},
                  {" i   Installation termin\xE9" "e", "OK"}}},
                {"installation refused", "C:\\NEUF", WM_COMMAND, 102, {"n", "\r"}, TRUE,
                 {{"Creation du repertoire :C:\\NEUF"}, {" X   Installation interrompue"}}},
                {"a host path is refused without a question", "/HOTE", WM_COMMAND, 102, {"\r"}, TRUE,
                 {{" X   Installation interrompue"}}},
                {"a long directory is cut to 79 characters", long_dir.c_str(), WM_COMMAND, 102, {"n", "\r"}, TRUE,
                 {{"Creation du repertoire :C:\\LLL"}, {"Installation interrompue"}}},
            }),
            5);
  EXPECT_EQ(edit_after.at(0), "C:\\ORMEK");
  EXPECT_EQ(read_file(drive_c / "ORMEK" / "DEMO.BIN"), "contents of DEMO.BIN");
  EXPECT_FALSE(fs::exists(drive_c / "NEUF"));
  EXPECT_EQ(target_after.at(9), long_dir.substr(0, 79));
}

TEST_F(childproc_test, quit_confirmed_ends_the_dialog) {
  // The return value follows the message, not the answer: TRUE for the button and FALSE for the
  // close command, as when quitting is cancelled.
  for (auto [message, wparam, returns] :
       {std::tuple{WM_COMMAND, WPARAM{101}, TRUE}, std::tuple{WM_SYSCOMMAND, SC_CLOSE, FALSE}}) {
    // Ended by CHILDPROC, the dialog returns 0 without reading another key.
    EXPECT_EQ(run_rows({{"quit confirmed", nullptr, message, wparam, {"\r"}, returns, {QUIT_BOX}}}, false), 0)
        << wparam;
  }
}

}  // namespace
