/*
 * Runs a write and returns its errno, cleared beforehand so that an older error cannot pass for
 * this one.
 */
#include "cli/write_errors.h"

#include <cerrno>

int error_of(const std::function<bool()>& work) {
  errno = 0;
  if (work()) return 0;
  return errno != 0 ? errno : EIO;
}

int flush_error(std::FILE* stream) {
  return error_of([stream] { return std::fflush(stream) == 0 && !std::ferror(stream); });
}
