// The dialog procedure of BOITE: the target directory, the installation and
// the quit confirmation.
#include "install/install_engine.h"
#include "install/installer_state.h"
#include "install/windows/windows_installer.h"

namespace {

constexpr int ID_QUIT = 101;
constexpr int ID_INSTALL = 102;
constexpr int ID_DIRECTORY = 103;

// Shared by the quit button and the system menu's Close. EndDialog only marks the dialog as
// ending: DialogBox returns to WinMain once the message is done.
void confirm_quit(HWND dialog) {
  if (MessageBox(dialog, "Voulez vous quitter le programme", "Confirmation", MB_ICONHAND | MB_OKCANCEL) == IDOK)
    EndDialog(dialog, 0);
}

void install(HWND dialog) {
  // The path goes into the installer's state first, since the engine is handed only the question
  // callback; longer text is cut to TARGET_DIR_SIZE - 1 characters and a terminator.
  GetWindowText(GetDlgItem(dialog, ID_DIRECTORY), the_installer().target_dir, TARGET_DIR_SIZE);
  const auto confirm_create = [dialog](const char* text) { return win::confirm_create(dialog, text); };
  // Every result but INSTALL_DONE gets the same message, and the dialog stays open afterwards
  // either way.
  if (create_target_and_copy(confirm_create) == INSTALL_DONE)
    MessageBox(dialog, "Installation termin\xE9" "e", nullptr, MB_ICONINFORMATION | MB_OK);
  else
    MessageBox(dialog, "Installation interrompue", nullptr, MB_ICONHAND | MB_OK);
}

}  // namespace

bool win::confirm_create(HWND dialog, const char* text) {
  return MessageBox(dialog, text, nullptr, MB_ICONQUESTION | MB_YESNO) != IDNO;
}

// TRUE tells the dialog manager that a message was dealt with; for WM_INITDIALOG it lets the
// manager set the focus.
BOOL CHILDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowText(GetDlgItem(dialog, ID_DIRECTORY), "C:\\ORMEK");
      return TRUE;
    case WM_SYSCOMMAND:
      // Left to the default handling either way: the dialog ends only on OK.
      if (wparam == SC_CLOSE) confirm_quit(dialog);
      return FALSE;
    case WM_COMMAND:
      if (wparam == ID_QUIT) {
        confirm_quit(dialog);
        return TRUE;
      }
      if (wparam == ID_INSTALL) {
        install(dialog);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
