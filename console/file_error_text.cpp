/*
 * Picks the text by the file layer's failure reason, so ask right after the failure.
 */
#include "console/buffer_operations.h"
#include "platform/files.h"

const char* file_error_text(const char* otherwise) {
  return platform::file_failure() == platform::file_reason::TOO_MANY_OPEN ? TOO_MANY_OPEN_TEXT : otherwise;
}
