// The installer's state, held by the program.
#include "install/installer_state.h"

#include "program/program.h"

installer_state& the_installer() {
  program& current = the_program();
  if (!current.installer) current.installer = held_installer(new installer_state, [](installer_state* s) { delete s; });
  return *current.installer;
}
