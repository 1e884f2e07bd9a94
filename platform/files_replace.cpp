// Replacements: a file opened for writing is a new file in its target's
// folder, unnamed while it is written, that takes the target's place by a
// rename once it is complete and synced. Every step goes through the
// descriptor of that folder, never through its path. A program that dies
// before leaves nothing behind and the old file as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace platform {
namespace {

struct replacement {
  int handle = -1;
  int error_number = 0;  // of the write that spoiled it; 0 while it is whole
  bool spoiled = false;
  bool keep_tail = false;
  owned_fd folder;
  std::string name;
  // The old file, open for its tail, and its length.
  owned_fd old;
  off_t old_length = 0;
  // The temporary name in folder: from the start when the file system has
  // no unnamed files, else once the file is linked beside its target.
  std::string temporary;
};

// The package's files and more.
constexpr std::size_t MAX_REPLACEMENTS = 16;
std::array<replacement, MAX_REPLACEMENTS> replacements;

replacement* find(int handle) {
  if (handle < 0) return nullptr;
  for (replacement& r : replacements)
    if (r.handle == handle) return &r;
  return nullptr;
}

std::string temporary_name(unsigned attempt) {
  return ".ormek-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

int create_named(int folder, std::string& name) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = temporary_name(attempt);
    int fd = ::openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666 & ~mask);
    if (fd >= 0) {
      name = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// An old file longer than what was written keeps its bytes past that.
bool append_tail(replacement& r) {
  struct stat now;
  if (::fstat(r.handle, &now) != 0) return false;
  if (r.old_length <= now.st_size) return true;
  if (!r.old) return false;
  char buffer[16384];
  off_t at = now.st_size;
  bool whole = true;
  while (whole && at < r.old_length) {
    ssize_t got = ::pread(r.old.get(), buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t done = 0; whole && done < got;) {
      ssize_t n = ::pwrite(r.handle, buffer + done, static_cast<std::size_t>(got - done), at + done);
      if (n < 0 && errno == EINTR) continue;
      whole = n > 0;
      if (whole) done += n;
      else r.error_number = n < 0 ? errno : ENOSPC;
    }
    at += got;
  }
  return whole && at >= r.old_length;
}

// Every byte written, the tail added, synced: the file may take a name.
bool complete(replacement& r) {
  if (r.spoiled || (r.keep_tail && !append_tail(r))) return false;
  if (::fsync(r.handle) == 0) return true;
  r.error_number = errno;
  return false;
}

// Gives the unnamed file a temporary name beside its target.
bool link_beside(replacement& r) {
  if (!r.temporary.empty()) return true;
  const std::string self = "/proc/self/fd/" + std::to_string(r.handle);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = temporary_name(attempt);
    if (::linkat(AT_FDCWD, self.c_str(), r.folder.get(), candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      r.temporary = candidate;
      return true;
    }
    if (errno != EEXIST) break;
  }
  r.error_number = errno;
  return false;
}

bool rename_in_place(replacement& r) {
  if (::renameat(r.folder.get(), r.temporary.c_str(), r.folder.get(), r.name.c_str()) != 0) {
    r.error_number = errno;
    return false;
  }
  r.temporary.clear();
  return true;
}

void sync_folder(const replacement& r) {
  owned_fd folder(::openat(r.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
}

void end(replacement& r) {
  ::close(r.handle);
  if (!r.temporary.empty()) ::unlinkat(r.folder.get(), r.temporary.c_str(), 0);
  r = replacement{};
}

}  // namespace

int begin_replacement(owned_fd folder, const std::string& name, bool keep_tail, int& error) {
  replacement* slot = nullptr;
  for (replacement& r : replacements)
    if (r.handle < 0) {
      slot = &r;
      break;
    }
  error = ACCESS_DENIED;
  if (!slot) return -1;
  std::string named;
  int fd = ::openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) fd = create_named(folder.get(), named);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) error = PATH_NOT_FOUND;
    return -1;
  }
  *slot = replacement{};
  slot->handle = fd;
  slot->keep_tail = keep_tail;
  slot->name = name;
  slot->temporary = named;
  // The new file takes over what the old regular file had: its permission
  // bits and, where this process may give them, its owner and group. A
  // link in its place gives nothing: what it points to is not looked at.
  // Mode, owner and tail all come from the one entry held here.
  owned_fd entry(::openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat old;
  if (entry && ::fstat(entry.get(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd, old.st_mode & 0777);
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      int ignored = ::fchown(fd, old.st_uid, old.st_gid);
      (void)ignored;
    }
    if (keep_tail) {
      slot->old_length = old.st_size;
      slot->old.reset(reopened(entry, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
  }
  slot->folder = std::move(folder);
  return fd;
}

bool is_replacement(int handle) { return find(handle) != nullptr; }

void spoil_replacement(int handle, int error_number) {
  if (replacement* r = find(handle)) {
    r->spoiled = true;
    r->error_number = error_number;
  }
}

int commit_replacements(const int* handles, std::size_t count, std::size_t& failed) {
  std::vector<replacement*> all;
  for (std::size_t i = 0; i < count; ++i) all.push_back(find(handles[i]));
  auto give_up = [&](std::size_t index) {
    failed = index;
    if (all[index]) note_failure(write_failure_of(all[index]->error_number));
    for (replacement* r : all)
      if (r) end(*r);
    return -1;
  };
  for (std::size_t i = 0; i < count; ++i)
    if (!all[i] || !complete(*all[i])) return give_up(i);
  // Signals wait meanwhile, so that no temporary name is left by an
  // interruption between a link and its rename.
  sigset_t every, before;
  sigfillset(&every);
  ::sigprocmask(SIG_BLOCK, &every, &before);
  std::size_t linked = 0;
  while (linked < count && link_beside(*all[linked])) ++linked;
  // The renames, one per file. This is the only place where the old and
  // the new can mix: a failure between two renames leaves the files renamed
  // so far new and the rest old. Before the first one nothing is replaced.
  std::size_t renamed = 0;
  if (linked == count)
    while (renamed < count && rename_in_place(*all[renamed])) ++renamed;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (linked < count) return give_up(linked);
  if (renamed < count) return give_up(renamed);
  for (replacement* r : all) {
    bool closed = ::close(r->handle) == 0;
    r->handle = -1;
    if (closed) sync_folder(*r);
    *r = replacement{};
  }
  return 0;
}

void discard_replacement(int handle) {
  if (replacement* r = find(handle)) end(*r);
}

int set_replacement_mode(int handle, unsigned mode) {
  if (!find(handle)) return -1;
  return ::fchmod(handle, static_cast<mode_t>(mode)) == 0 ? 0 : -1;
}

}  // namespace platform
