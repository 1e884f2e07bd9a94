// Same-file test through the descriptors the names reach beneath their
// roots: device and inode.
#include "platform/same_file.h"

#include <sys/stat.h>

#include "platform/files_internal.h"

namespace platform {
namespace {

bool identify(const char* name, struct stat& info) {
  auto place = place_of_dos_name(name);
  auto root = place ? open_root_of(*place) : std::nullopt;
  if (!root) return false;
  owned_fd entry(open_beneath(*root, place->relative, false));
  return entry && ::fstat(entry.get(), &info) == 0;
}

}  // namespace

bool same_file(const char* a, const char* b) {
  struct stat stat_a, stat_b;
  if (!identify(a, stat_a) || !identify(b, stat_b)) return false;
  return stat_a.st_dev == stat_b.st_dev && stat_a.st_ino == stat_b.st_ino;
}

}  // namespace platform
