// Makes every level of the target directory exist, then copies the package.
#include <cstring>
#include <string>

#include "install/install_engine.h"
#include "platform/files.h"

bool create_target_and_copy(confirm_create_fn confirm_create) {
  std::size_t length = std::strlen(target_dir);
  // The scan starts after the drive letter and the colon. Without them the
  // text would name a host path, outside every drive of the drive table.
  bool drive_letter = (target_dir[0] >= 'A' && target_dir[0] <= 'Z') || (target_dir[0] >= 'a' && target_dir[0] <= 'z');
  if (length < 2 || !drive_letter || target_dir[1] != ':') return false;
  for (std::size_t i = 2; i < length;) {
    ++i;
    while (i < length && target_dir[i] != '\\') ++i;
    std::string level(target_dir, i);
    if (probe_directory(level.c_str())) continue;
    if (!confirm_create(("Creation du repertoire :" + level).c_str())) return false;
    if (platform::make_directory(level.c_str()) != 0) return false;
  }
  bool whole = true;
  for (const char* name : INSTALL_FILES)
    if (copy_to_target(name) == COPY_BROKEN) whole = false;
  return whole;
}
