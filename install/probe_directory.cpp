// Tests a directory by creating and deleting a file in it.
#include <string>

#include "install/install_engine.h"
#include "platform/files.h"

bool probe_directory(const char* path) {
  std::string probe = std::string(path) + PROBE_FILE;
  int handle = platform::file_open(probe.c_str(), platform::OPEN_READ | platform::OPEN_CREATE | platform::OPEN_BINARY);
  if (handle < 0) return false;
  platform::file_close(handle);
  return platform::file_delete(probe.c_str()) == 0;
}
