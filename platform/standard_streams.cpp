/*
 * Asks the kernel about standard error on each call, so a resized terminal gives its new width.
 */
#include "platform/standard_streams.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

int standard_error_columns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace platform
