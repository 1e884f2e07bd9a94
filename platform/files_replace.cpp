// Replacements: a file opened for writing is a new file in its target's
// folder, unnamed while it is written, that takes the target's place by a
// rename once it is complete and synced. A program that dies before leaves
// nothing behind and the old file as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace platform {
namespace {

struct replacement {
  int handle = -1;
  bool spoiled = false;
  bool keep_tail = false;
  std::string target;
  // The temporary's name, when the folder's file system has no unnamed files.
  std::string named;
};

constexpr std::size_t MAX_REPLACEMENTS = 8;
std::array<replacement, MAX_REPLACEMENTS> replacements;

replacement* find(int handle) {
  if (handle < 0) return nullptr;
  for (replacement& r : replacements)
    if (r.handle == handle) return &r;
  return nullptr;
}

std::string temporary_name(const std::string& folder, unsigned attempt) {
  return folder + "/.ormek-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

int create_named(const std::string& folder, std::string& name) {
  std::string pattern = folder + "/.ormek-XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  name = pattern;
  return fd;
}

// An old file longer than what was written keeps its bytes past that.
bool append_tail(int fd, const std::string& target) {
  struct stat old, now;
  if (::stat(target.c_str(), &old) != 0) return true;
  if (::fstat(fd, &now) != 0) return false;
  if (old.st_size <= now.st_size) return true;
  int in = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[16384];
  off_t at = now.st_size;
  bool whole = true;
  while (whole && at < old.st_size) {
    ssize_t got = ::pread(in, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t done = 0; whole && done < got;) {
      ssize_t n = ::pwrite(fd, buffer + done, static_cast<std::size_t>(got - done), at + done);
      if (n < 0 && errno == EINTR) continue;
      whole = n > 0;
      if (whole) done += n;
    }
    at += got;
  }
  ::close(in);
  return whole && at >= old.st_size;
}

// Gives the complete file its name. Signals wait meanwhile, so that no
// temporary name is left by an interruption between the link and the rename.
bool put_in_place(replacement& r) {
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  bool placed = false;
  std::string name = r.named;
  if (name.empty()) {
    std::string folder = folder_of(r.target);
    std::string fd_path = "/proc/self/fd/" + std::to_string(r.handle);
    for (unsigned attempt = 0; attempt < 100 && name.empty(); ++attempt) {
      std::string candidate = temporary_name(folder, attempt);
      if (::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
        name = candidate;
      else if (errno != EEXIST)
        break;
    }
  }
  bool closed = ::close(r.handle) == 0;
  if (!name.empty()) {
    placed = closed && ::rename(name.c_str(), r.target.c_str()) == 0;
    if (!placed) ::unlink(name.c_str());
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return placed;
}

void sync_folder(const std::string& path) {
  int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int begin_replacement(const std::string& target, bool keep_tail, int& error) {
  replacement* slot = nullptr;
  for (replacement& r : replacements)
    if (r.handle < 0) {
      slot = &r;
      break;
    }
  error = ACCESS_DENIED;
  if (!slot) return -1;
  std::string folder = folder_of(target);
  std::string named;
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) fd = create_named(folder, named);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) error = PATH_NOT_FOUND;
    return -1;
  }
  // The new file takes over what the old one had: its permission bits and,
  // where this process may give them, its owner and group.
  struct stat old;
  if (::stat(target.c_str(), &old) == 0) {
    ::fchmod(fd, old.st_mode & 0777);
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      int ignored = ::fchown(fd, old.st_uid, old.st_gid);
      (void)ignored;
    }
  }
  *slot = replacement{fd, false, keep_tail, target, named};
  return fd;
}

bool is_replacement(int handle) { return find(handle) != nullptr; }

void spoil_replacement(int handle) {
  if (replacement* r = find(handle)) r->spoiled = true;
}

int commit_replacement(int handle) {
  replacement* r = find(handle);
  if (!r) return -1;
  bool whole = !r->spoiled && (!r->keep_tail || append_tail(r->handle, r->target)) && ::fsync(r->handle) == 0;
  if (!whole) {
    discard_replacement(handle);
    return -1;
  }
  bool placed = put_in_place(*r);
  if (placed) sync_folder(r->target);
  *r = replacement{};
  return placed ? 0 : -1;
}

void discard_replacement(int handle) {
  replacement* r = find(handle);
  if (!r) return;
  ::close(r->handle);
  if (!r->named.empty()) ::unlink(r->named.c_str());
  *r = replacement{};
}

int set_replacement_mode(int handle, unsigned mode) {
  if (!find(handle)) return -1;
  return ::fchmod(handle, static_cast<mode_t>(mode)) == 0 ? 0 : -1;
}

}  // namespace platform
