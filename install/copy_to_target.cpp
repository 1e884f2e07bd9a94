// Copies one package file into its unnamed replacement in the target
// directory in 512-byte blocks; nothing is replaced here.
#include <string>

#include "install/install_engine.h"
#include "install/installer_state.h"
#include "platform/files.h"
#include "platform/same_file.h"

namespace {

copy_result failed(const std::string& name, platform::file_reason why) {
  note_install_problem(name, reason_of(why));
  return COPY_FAILED;
}

}  // namespace

copy_result copy_to_target(const char* name, int& replacement) {
  using namespace platform;
  installer_state& installer = the_installer();
  replacement = -1;
  std::string target_name = std::string(installer.target_dir) + "\\" + name;
  // Installing into the folder the package is in: the file is in place.
  if (same_file(name, target_name.c_str())) return COPY_IN_PLACE;
  // Read only, from the package folder alone: the package may be on
  // read-only media, and a link leading out of it is never copied.
  int source = file_open_in_current_folder(name, OPEN_READ | OPEN_BINARY);
  if (source < 0) return file_failure() == file_reason::NOT_FOUND ? COPY_MISSING : failed(name, file_failure());
  int target = file_open(target_name.c_str(), OPEN_READ_WRITE | OPEN_CREATE | OPEN_TRUNCATE | OPEN_BINARY);
  if (target < 0) {
    file_close(source);
    return failed(target_name, file_failure());
  }
  // Read to the end rather than trusting the length alone, so that a read
  // error or a file that changes meanwhile shows.
  long length = file_length(source);
  long copied = 0;
  long got;
  bool written = true;
  while ((got = file_read(source, installer.copy_buffer, COPY_BLOCK)) > 0) {
    written = file_write(target, installer.copy_buffer, static_cast<unsigned>(got)) == got;
    if (!written) break;
    copied += got;
  }
  const file_reason write_failure = file_failure();
  const bool read_whole = got == 0 && copied == length;
  const bool moded = written && read_whole && copy_permissions(source, target) == 0;
  file_close(source);
  if (!moded) {
    file_discard(target);
    if (!written) return failed(target_name, write_failure);
    return read_whole ? failed(target_name, file_reason::ACCESS_DENIED) : failed(name, file_reason::READ_FAILED);
  }
  replacement = target;
  return COPY_READY;
}
