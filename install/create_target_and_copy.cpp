// Makes every level of the target directory exist, then copies the package.
#include <cstring>
#include <string>

#include "install/install_engine.h"
#include "platform/files.h"

install_result create_target_and_copy(confirm_create_fn confirm_create) {
  std::size_t length = std::strlen(target_dir);
  // The scan starts after the drive letter and the colon. Without them the
  // text would name a host path, outside every drive of the drive table.
  bool drive_letter = (target_dir[0] >= 'A' && target_dir[0] <= 'Z') || (target_dir[0] >= 'a' && target_dir[0] <= 'z');
  if (length < 2 || !drive_letter || target_dir[1] != ':') return INSTALL_FAILED;
  for (std::size_t i = 2; i < length;) {
    ++i;
    while (i < length && target_dir[i] != '\\') ++i;
    std::string level(target_dir, i);
    if (probe_directory(level.c_str())) continue;
    if (!confirm_create(("Creation du repertoire :" + level).c_str())) return INSTALL_REFUSED;
    if (platform::make_directory(level.c_str()) != 0) return INSTALL_FAILED;
  }
  bool whole = true;
  bool any = false;
  for (const char* name : INSTALL_FILES) {
    copy_result result = copy_to_target(name);
    if (result == COPY_FAILED) whole = false;
    if (result != COPY_MISSING) any = true;
  }
  return whole && any ? INSTALL_DONE : INSTALL_FAILED;
}
