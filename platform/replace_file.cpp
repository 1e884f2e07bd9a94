// Whole-file replacement through a temporary file and a rename.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/files.h"

namespace platform {
namespace {

// The file a name finally stands for, through any symbolic links; the name
// itself when it does not exist yet.
std::string final_target(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat info;
  // Only a link is resolved, because a rename onto the link's own name would replace the link and
  // leave the file behind it unchanged.
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && realpath(path.c_str(), resolved)) return resolved;
  return path;
}

bool write_all(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // A write may take fewer bytes than asked, so each pass resumes after the bytes already done.
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool replace_file(const char* name, const void* data, std::size_t size) {
  auto path = host_path(name);
  if (!path) return false;
  const std::string target = final_target(*path);
  struct stat old;
  const bool had_old = stat(target.c_str(), &old) == 0;
  if (had_old && !S_ISREG(old.st_mode)) return false;
  const std::size_t slash = target.rfind('/');
  // The temporary file shares the target's folder because rename cannot cross file systems;
  // without a slash that is the current directory.
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string temporary = folder + ".qx3-XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  mode_t mode = 0;
  if (had_old) {
    mode = old.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives a
    // new file 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // The data is synced before the rename, so the name does not pass to contents still unwritten.
  bool ok = fchmod(fd, mode) == 0 && write_all(fd, static_cast<const char*>(data), size) && fsync(fd) == 0;
  // The close comes first in the condition so that it runs even after a failed step.
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace platform
