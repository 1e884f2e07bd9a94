// The installer screen's key loop, the installation and the way out.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "install/dos/dos_installer.h"
#include "install/install_engine.h"
#include "install/installer_state.h"
#include "platform/console.h"
#include "platform/keyboard.h"

namespace {

// The bound comes first because isalpha is defined only for unsigned char values and EOF.
bool is_letter(int key) { return key < 128 && std::isalpha(key); }
bool is_digit(int key) { return key < 128 && std::isdigit(key); }

// Fields run from 1 to 3 and wrap: up from 1 gives (1 - 1 - 1 + 3) % 3 + 1 = 3. The focus changes
// before either field is drawn, since draw_install_field picks the colour by comparing with
// current_field.
void move_focus(int step) {
  dos_installer_state& dos_installer = the_installer().dos;
  int old = dos_installer.current_field;
  dos_installer.current_field = (old - 1 + step + 3) % 3 + 1;
  draw_install_field(old);
  draw_install_field(dos_installer.current_field);
}

// Edits only at the end of the path; a key that is no letter, digit, backslash or backspace is
// ignored.
void type_in_path(int key) {
  dos_installer_state& dos_installer = the_installer().dos;
  std::size_t length = std::strlen(dos_installer.target_path);
  if (key == platform::KEY_BACKSPACE) {
    if (length == 0) return;
    // Blanked and drawn first, so the character disappears from the screen.
    dos_installer.target_path[length - 1] = ' ';
    draw_install_field(FIELD_PATH);
    dos_installer.target_path[length - 1] = '\0';
    draw_install_field(FIELD_PATH);
  } else if (is_letter(key) || is_digit(key) || key == '\\') {
    // At 64 characters the key is refused with a beep, which leaves the array's last byte for the
    // terminator.
    if (length >= TARGET_PATH_MAX) {
      platform::write_char(7);
      return;
    }
    dos_installer.target_path[length] = static_cast<char>(std::toupper(key));
    dos_installer.target_path[length + 1] = '\0';
    draw_install_field(FIELD_PATH);
  }
}

// Drive C and path \ORMEK give C:\ORMEK. An empty path gives "C:", which create_target_and_copy
// accepts with no level to create, so the files go to the root of the drive.
void run_installation() {
  installer_state& installer = the_installer();
  std::snprintf(installer.target_dir, sizeof installer.target_dir, "%c:%s", installer.dos.target_drive,
                installer.dos.target_path);
  // A refusal by the user needs no notice; a failure after the answers does.
  switch (create_target_and_copy(dos::confirm_create)) {
    case INSTALL_DONE: notice_dialog("Installation Effectuee avec succes"); break;
    case INSTALL_FAILED: notice_dialog("Installation interrompue"); break;
    case INSTALL_REFUSED: break;
  }
}

// The window is widened to the full screen first, so that clearing covers all of it. The code is 0
// even after a failed installation; main turns it into 1 from last_install_failed.
int leave() {
  platform::set_window(1, 1, platform::SCREEN_COLUMNS, platform::SCREEN_ROWS);
  platform::set_attribute(0x0F);
  platform::clear_window();
  return 0;
}

}  // namespace

bool dos::confirm_create(const char* text) { return ok_cancel_dialog(text); }

int dos_installer_main() {
  dos_installer_state& dos_installer = the_installer().dos;
  draw_install_screen();
  for (;;) {
    int key = platform::read_key();
    // An extended key arrives as 0 followed by its scan code; the second read belongs to the same
    // key press, and left unread it would be taken for a typed character.
    int scan = key == 0 ? platform::read_key() : 0;
    if (key == platform::KEY_ESCAPE || scan == platform::SCAN_F3) {
      if (ok_cancel_dialog("Sortie du programme")) return leave();
      draw_install_screen();
      continue;
    }
    if (key == 0) {
      if (scan == platform::SCAN_UP) move_focus(-1);
      if (scan == platform::SCAN_DOWN) move_focus(1);
      continue;
    }
    switch (dos_installer.current_field) {
      case FIELD_DRIVE:
        if (key == platform::KEY_ENTER) {
          move_focus(1);
        } else if (is_letter(key)) {
          dos_installer.target_drive = static_cast<char>(std::toupper(key));
          draw_install_field(FIELD_DRIVE);
        }
        break;
      case FIELD_PATH:
        if (key == platform::KEY_ENTER)
          move_focus(1);
        else
          type_in_path(key);
        break;
      // Escape and the extended keys are handled above, so whatever other key arrives here opens
      // the question, not Enter alone.
      case FIELD_START:
        if (ok_cancel_dialog("LANCE L'INSTALLATION")) run_installation();
        draw_install_screen();
        break;
    }
  }
}
