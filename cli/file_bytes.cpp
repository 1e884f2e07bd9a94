/*
 * Moves whole files between host handles and strings in bounded blocks. Failures come back as text
 * or false, and what was read before an error stays in the result, so callers check the error
 * first.
 */
#include "cli/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/host_streams.h"

file_read_result read_file_bytes(const std::string& path, std::size_t limit) {
  file_read_result result;
  platform::host_stream stream;
  if (const int error = platform::open_host_input(path.c_str(), stream)) {
    result.error = std::string("cannot be opened (") + std::strerror(error) + ")";
    return result;
  }
  const int handle = stream.handle;
  char block[4096];
  for (;;) {
    const long got = platform::file_read(handle, block, sizeof block);
    if (got < 0) {
      // errno is read before file_close can change it.
      result.error = std::string("read error (") + std::strerror(errno) + ")";
      break;
    }
    if (got == 0) break;
    result.bytes.append(block, static_cast<std::size_t>(got));
    // Tested after each block, so a file of exactly limit bytes passes and an endless pipe is
    // stopped.
    if (result.bytes.size() > limit) {
      result.error = "larger than " + std::to_string(limit) + " bytes";
      break;
    }
  }
  platform::file_close(handle);
  return result;
}

std::string file_shown(const std::string& path, bool output) {
  if (path != "-") return path;
  return output ? "standard output" : "standard input";
}

bool write_all(int handle, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    // At most 1 MiB a call, which fits the unsigned count; empty bytes cause no call and succeed.
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    if (platform::file_write(handle, bytes.data() + done, chunk) != static_cast<long>(chunk)) return false;
    done += chunk;
  }
  return true;
}
