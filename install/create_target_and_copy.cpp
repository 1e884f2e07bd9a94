// Makes every level of the target directory exist, then installs the
// package all or nothing.
#include <cstring>
#include <string>
#include <vector>

#include "install/install_engine.h"
#include "install/installer_state.h"
#include "platform/files.h"

namespace {

install_result failure(const std::string& name, install_reason reason) {
  note_install_problem(name, reason);
  return INSTALL_FAILED;
}

// Every file written to its replacement, then all put in place together;
// true when the package was found and installed whole.
bool install_package() {
  const char* target_dir = the_installer().target_dir;
  std::vector<int> ready;
  std::vector<const char*> names;
  bool whole = true;
  bool any = false;
  for (const char* name : INSTALL_FILES) {
    int replacement = -1;
    copy_result result = copy_to_target(name, replacement);
    if (result == COPY_FAILED) whole = false;
    if (result != COPY_MISSING) any = true;
    if (result == COPY_READY) {
      ready.push_back(replacement);
      names.push_back(name);
    }
  }
  if (!whole) {
    for (int handle : ready) platform::file_discard(handle);
    return false;
  }
  std::size_t failed = 0;
  if (!ready.empty() && platform::file_close_all(ready.data(), ready.size(), failed) != 0) {
    note_install_problem(std::string(target_dir) + "\\" + names[failed], reason_of(platform::file_failure()));
    return false;
  }
  if (!any) failure(target_dir, install_reason::NO_PACKAGE);
  return any;
}

install_result run(const confirm_create_fn& confirm_create) {
  const char* target_dir = the_installer().target_dir;
  std::size_t length = std::strlen(target_dir);
  // The scan starts after the drive letter and the colon. Without them the
  // text would name a host path, outside every drive of the drive table.
  bool drive_letter = (target_dir[0] >= 'A' && target_dir[0] <= 'Z') || (target_dir[0] >= 'a' && target_dir[0] <= 'z');
  if (length < 2 || !drive_letter || target_dir[1] != ':') return failure(target_dir, install_reason::NO_DRIVE);
  for (std::size_t i = 2; i < length;) {
    ++i;
    while (i < length && target_dir[i] != '\\') ++i;
    std::string level(target_dir, i);
    if (probe_directory(level.c_str())) continue;
    if (!confirm_create(("Creation du repertoire :" + level).c_str())) return INSTALL_REFUSED;
    if (platform::make_directory(level.c_str()) != 0) return failure(level, install_reason::CANNOT_CREATE);
  }
  return install_package() ? INSTALL_DONE : INSTALL_FAILED;
}

}  // namespace

install_result create_target_and_copy(const confirm_create_fn& confirm_create) {
  installer_state& installer = the_installer();
  installer.install_problems.clear();
  install_result result = run(confirm_create);
  installer.last_install_failed = result == INSTALL_FAILED;
  return result;
}
