// INSTALL's program-wide state: the engine's target and copy buffer, what
// its last run found, and each front end's own fields. The program holds
// it, so replacing the program replaces it whole.
#pragma once

#include <vector>

#include "install/dos/dos_installer.h"
#include "install/install_engine.h"
#include "install/windows/windows_installer.h"

struct installer_state {
  // The target path, "C:\ORMEK" for instance.
  char target_dir[TARGET_DIR_SIZE] = {};
  unsigned char copy_buffer[COPY_BLOCK] = {};
  // What went wrong in the last installation run; empty when it succeeded.
  std::vector<install_problem> install_problems;
  // True when the last installation run failed (not when the user refused).
  bool last_install_failed = false;
  dos_installer_state dos;
  windows_installer_state windows;
};

// The installer's state in the current program, made at its first use.
installer_state& the_installer();
