#include "cli/file_bytes.h"

#include "platform/files.h"

file_read_result read_file_bytes(const std::string& path, std::size_t limit) {
  file_read_result result;
  const int handle = platform::file_open(path.c_str(), platform::OPEN_READ | platform::OPEN_BINARY);
  if (handle < 0) {
    result.error = "cannot be opened";
    return result;
  }
  char block[4096];
  for (;;) {
    const long got = platform::file_read(handle, block, sizeof block);
    if (got < 0) {
      result.error = "read error";
      break;
    }
    if (got == 0) break;
    result.bytes.append(block, static_cast<std::size_t>(got));
    if (result.bytes.size() > limit) {
      result.error = "larger than " + std::to_string(limit) + " bytes";
      break;
    }
  }
  platform::file_close(handle);
  return result;
}

bool write_file_bytes(const std::string& path, const std::string& bytes) {
  return platform::replace_file(path.c_str(), bytes.data(), bytes.size());
}
