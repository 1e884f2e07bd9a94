// The engine's program-wide state.
#include <cstring>

#include "install/install_engine.h"

char target_dir[TARGET_DIR_SIZE];
unsigned char copy_buffer[COPY_BLOCK];
std::vector<install_problem> install_problems;
bool last_install_failed = false;

// Puts the globals back to their start-up values; sizeof covers both arrays whole, so target_dir
// becomes an empty string.
void reset_install_engine() {
  std::memset(target_dir, 0, sizeof target_dir);
  std::memset(copy_buffer, 0, sizeof copy_buffer);
  install_problems.clear();
  last_install_failed = false;
}
