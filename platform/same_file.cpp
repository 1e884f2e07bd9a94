// Same-file test through stat: device and inode.
#include "platform/same_file.h"

#include <sys/stat.h>

#include "platform/files.h"

namespace platform {

bool same_file(const char* a, const char* b) {
  auto path_a = host_path(a);
  auto path_b = host_path(b);
  struct stat stat_a, stat_b;
  // A name that does not resolve or exist equals nothing, not even itself.
  if (!path_a || !path_b || ::stat(path_a->c_str(), &stat_a) != 0 || ::stat(path_b->c_str(), &stat_b) != 0)
    return false;
  // Inode numbers are unique only within one device, so both must match.
  return stat_a.st_dev == stat_b.st_dev && stat_a.st_ino == stat_b.st_ino;
}

}  // namespace platform
