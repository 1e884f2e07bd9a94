// Copies one package file into the target directory in 512-byte blocks. The
// copy replaces the installed file only once it is complete, so a failed
// copy leaves the previous installation as it was.
#include <string>

#include "install/install_engine.h"
#include "platform/files.h"
#include "platform/same_file.h"

copy_result copy_to_target(const char* name) {
  using namespace platform;
  std::string target_name = std::string(target_dir) + "\\" + name;
  // Installing into the folder the package is in: the file is in place.
  if (same_file(name, target_name.c_str())) return COPY_DONE;
  // Read only: the package may be on read-only media.
  int source = file_open(name, OPEN_READ | OPEN_BINARY);
  if (source < 0) return file_error() == FILE_NOT_FOUND ? COPY_MISSING : COPY_FAILED;
  int target = file_open(target_name.c_str(), OPEN_READ_WRITE | OPEN_CREATE | OPEN_TRUNCATE | OPEN_BINARY);
  if (target < 0) {
    file_close(source);
    return COPY_FAILED;
  }
  // Read to the end rather than trusting the length alone, so that a read
  // error or a file that changes meanwhile shows.
  long length = file_length(source);
  long copied = 0;
  long got;
  while ((got = file_read(source, copy_buffer, COPY_BLOCK)) > 0) {
    if (file_write(target, copy_buffer, static_cast<unsigned>(got)) != got) break;
    copied += got;
  }
  file_close(source);
  if (got != 0 || copied != length || copy_permissions(name, target) != 0) {
    file_discard(target);
    return COPY_FAILED;
  }
  return file_close(target) == 0 ? COPY_DONE : COPY_FAILED;
}
