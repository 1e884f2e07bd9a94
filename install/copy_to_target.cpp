// Copies one package file into the target directory in 512-byte blocks.
#include <algorithm>
#include <string>

#include "install/install_engine.h"
#include "platform/files.h"
#include "platform/same_file.h"

namespace {

copy_result broken(int source, int target, const std::string& target_name) {
  platform::file_close(source);
  platform::file_close(target);
  platform::file_delete(target_name.c_str());
  return COPY_BROKEN;
}

}  // namespace

copy_result copy_to_target(const char* name) {
  using namespace platform;
  std::string target_name = std::string(target_dir) + "\\" + name;
  // Installing into the folder the package is in: emptying the target
  // would destroy the source, and the file is already in place.
  if (same_file(name, target_name.c_str())) return COPY_DONE;
  // Read only: the package may be on read-only media.
  int source = file_open(name, OPEN_READ | OPEN_BINARY);
  if (source < 0) return COPY_SKIPPED;
  int target = file_open(target_name.c_str(), OPEN_READ_WRITE | OPEN_CREATE | OPEN_TRUNCATE | OPEN_BINARY);
  if (target < 0) {
    file_close(source);
    return COPY_SKIPPED;
  }
  long remaining = file_length(source);
  if (remaining < 0) return broken(source, target, target_name);
  while (remaining != 0) {
    unsigned count = static_cast<unsigned>(std::min<long>(COPY_BLOCK, remaining));
    if (file_read(source, copy_buffer, count) != static_cast<long>(count)) return broken(source, target, target_name);
    if (file_write(target, copy_buffer, count) != static_cast<long>(count)) return broken(source, target, target_name);
    remaining -= count;
  }
  file_close(source);
  if (file_close(target) != 0) {
    file_delete(target_name.c_str());
    return COPY_BROKEN;
  }
  copy_permissions(name, target_name.c_str());
  return COPY_DONE;
}
