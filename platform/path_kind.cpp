/*
 * Sorts a path by the mode bits that one stat call returns.
 */
#include "platform/path_kind.h"

#include <sys/stat.h>

namespace platform {

path_kind kind_of_path(const std::string& path) {
  struct stat st;
  // Any stat failure lands here, including a parent folder without search permission.
  if (stat(path.c_str(), &st) != 0) return path_kind::OTHER;
  if (S_ISREG(st.st_mode)) return path_kind::REGULAR_FILE;
  if (S_ISDIR(st.st_mode)) return path_kind::FOLDER;
  return path_kind::OTHER;
}

}  // namespace platform
