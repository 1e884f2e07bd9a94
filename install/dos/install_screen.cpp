// The installer screen and its three fields.
#include "install/dos/dos_installer.h"

#include "install/installer_state.h"
#include "platform/console.h"
#include "screen/screen_kit.h"

// Prints over what is there without clearing it, which is why type_in_path draws a blank in place
// of a deleted character before shortening the path.
void draw_install_field(int field) {
  const dos_installer_state& dos_installer = the_installer().dos;
  platform::set_attribute(field == dos_installer.current_field ? ATTR_FIELD_FOCUS : ATTR_FRAME);
  switch (field) {
    case FIELD_DRIVE: {
      char drive[2] = {dos_installer.target_drive, '\0'};
      print_at(29, 8, drive);
      break;
    }
    case FIELD_PATH: print_at(33, 10, dos_installer.target_path); break;
    case FIELD_START: print_at(5, 15, "LANCE L'INSTALLATION"); break;
  }
}

void draw_install_screen() {
  platform::set_window(1, 1, platform::SCREEN_COLUMNS, platform::SCREEN_ROWS);
  platform::set_attribute(ATTR_FRAME);
  platform::clear_window();
  draw_box(2, 2, 77, 22, "Installation du programmateur ORMEK SYS QX3");
  // The title's attribute stays current for the texts of the screen.
  print_at(1, 25, "F3 pour annuler l'installation");
  print_at(5, 5, "Bienvenue dans le programme d'installation du ORMEK SYS QX3");
  print_at(5, 8, "DISQUE D'INSTALLATION: ");
  // The label's 27 characters fill columns 5 to 31, so the path at column 33 starts clear of it.
  print_at(5, 10, "REPERTOIRE D'INSTALLATION: ");
  // Drawn last because each field sets its own attribute, which would otherwise colour the fixed
  // texts.
  for (int field = FIELD_DRIVE; field <= FIELD_START; ++field) draw_install_field(field);
}
