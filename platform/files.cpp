// DOS file services over POSIX file descriptors.
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor_limit.h"
#include "platform/files_internal.h"

namespace platform {
namespace {

int last_error = 0;
file_reason last_reason = file_reason::NONE;

// Whichever step failed, a process out of descriptors is told as such: the
// public services clear errno first, so it is this call's own.
int fail(int code, file_reason reason) {
  if (is_descriptor_limit(errno)) {
    code = TOO_MANY_OPEN_FILES;
    reason = file_reason::TOO_MANY_OPEN;
  }
  last_error = code;
  last_reason = reason;
  return -1;
}

// A name that could not be resolved beneath its root: why, as a DOS code
// and a reason. A link leading outside reads as no file at all.
int fail_resolving(int error_number) {
  switch (error_number) {
    case ENOENT: return fail(FILE_NOT_FOUND, file_reason::NOT_FOUND);
    case EXDEV:
    case ELOOP: return fail(FILE_NOT_FOUND, file_reason::LINK_OUTSIDE);
    case ENOTDIR:
    case ENAMETOOLONG: return fail(PATH_NOT_FOUND, file_reason::PATH_NOT_FOUND);
    default: return fail(ACCESS_DENIED, file_reason::ACCESS_DENIED);
  }
}

// A write past a file-size limit, or into a closed pipe, must end in an
// error code the caller can report, not in the death of the program.
void ignore_write_signals() {
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

struct located {
  open_root root;
  std::string relative;
};

std::optional<located> locate(const std::optional<dos_place>& place) {
  if (!place) return std::nullopt;
  auto root = open_root_of(*place);
  if (!root) return std::nullopt;
  return located{std::move(*root), place->relative};
}

// Opens the regular file that entry (an O_PATH descriptor) is for reading.
// Its kind is checked before the open: opening a device can act on it.
int reopen_for_reading(const owned_fd& entry) {
  struct stat info;
  if (::fstat(entry.get(), &info) != 0 || !S_ISREG(info.st_mode)) return fail(ACCESS_DENIED, file_reason::NOT_A_FILE);
  int fd = reopened(entry, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(ACCESS_DENIED, file_reason::ACCESS_DENIED);
  return fd;
}

int open_for_reading(const located& at) {
  resolved_step();
  owned_fd entry(open_beneath(at.root, at.relative, false));
  if (!entry) return fail_resolving(errno);
  return reopen_for_reading(entry);
}

// The folder and the name in it that a write to relative replaces; nothing
// (error set) when the write is refused: a folder outside the root, an
// entry that is no regular file, or a file that may not be written. A link
// to a file beneath the root is written through, one hop at a time from
// the folder that holds it; a link that leads outside, or nowhere, is the
// entry replaced, and nothing of what it points to is looked at.
struct write_place {
  owned_fd folder;
  std::string name;
  bool exists = false;
};

std::optional<write_place> find_write_place(const open_root& root, std::string relative) {
  auto refuse = [](int code, file_reason reason) {
    fail(code, reason);
    return std::nullopt;
  };
  for (int hops = 0;; ++hops) {
    write_place place;
    const std::string folder = folder_part(relative);
    place.name = last_level(relative);
    if (place.name.empty() || place.name == "." || place.name == "..") return refuse(ACCESS_DENIED, file_reason::NOT_A_FILE);
    place.folder.reset(open_beneath(root, folder, true));
    if (!place.folder) {
      int error_number = errno;
      if (error_number == EXDEV || error_number == ELOOP) return refuse(ACCESS_DENIED, file_reason::LINK_OUTSIDE);
      return refuse(PATH_NOT_FOUND, file_reason::PATH_NOT_FOUND);
    }
    struct stat info;
    if (::fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return refuse(ACCESS_DENIED, file_reason::ACCESS_DENIED);
      return place;
    }
    place.exists = true;
    if (S_ISLNK(info.st_mode)) {
      const owned_fd linked(open_beneath(root, relative, false));
      std::string text;
      auto next = read_link(place.folder.get(), place.name, text) && !text.empty()
                      ? link_destination(root, folder, text)
                      : std::nullopt;
      // Followed while it leads to something inside: the next hop tells a
      // file from an entry that is none.
      if (!linked || !next || hops >= MAX_LINKS) return place;
      relative = *next;
      continue;
    }
    if (!S_ISREG(info.st_mode)) return refuse(ACCESS_DENIED, file_reason::NOT_A_FILE);
    // No write bit at all is the DOS read-only attribute: kept, even for
    // root, whom access() would let through.
    if ((info.st_mode & 0222) == 0) return refuse(ACCESS_DENIED, file_reason::READ_ONLY);
    if (::faccessat(place.folder.get(), place.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
      return refuse(ACCESS_DENIED, file_reason::ACCESS_DENIED);
    return place;
  }
}

int open_located(const located& at, unsigned flags) {
  if (!(flags & (OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE))) return open_for_reading(at);
  if (at.relative.empty()) return fail(ACCESS_DENIED, file_reason::NOT_A_FILE);
  auto place = find_write_place(at.root, at.relative);
  if (!place) return -1;
  if (!(flags & OPEN_CREATE) && !place->exists) return fail(FILE_NOT_FOUND, file_reason::NOT_FOUND);
  ignore_write_signals();
  resolved_step();
  int code = 0;
  int fd = begin_replacement(std::move(place->folder), place->name, !(flags & OPEN_TRUNCATE), code);
  if (fd < 0) return fail(code, code == PATH_NOT_FOUND ? file_reason::PATH_NOT_FOUND : file_reason::ACCESS_DENIED);
  return fd;
}

int open_place(const std::optional<dos_place>& place, unsigned flags) {
  errno = 0;
  auto at = locate(place);
  if (!at) return fail(PATH_NOT_FOUND, file_reason::PATH_NOT_FOUND);
  return open_located(*at, flags);
}

// The folder of a DOS name and its last level, for a call that changes the
// entry itself (delete, make a folder); nothing for a root or a folder that
// cannot be reached beneath the root.
std::optional<write_place> changeable_entry(const char* name) {
  auto at = locate(place_of_dos_name(name));
  if (!at || at->relative.empty()) return std::nullopt;
  write_place place;
  place.name = last_level(at->relative);
  place.folder.reset(open_beneath(at->root, folder_part(at->relative), true));
  if (!place.folder) return std::nullopt;
  resolved_step();
  return place;
}

}  // namespace

void note_failure(file_reason reason) { last_reason = reason; }

file_reason write_failure_of(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT: return file_reason::NO_SPACE;
    case EFBIG: return file_reason::TOO_LARGE;
    case EACCES:
    case EPERM:
    case EROFS: return file_reason::ACCESS_DENIED;
    default: return file_reason::WRITE_FAILED;
  }
}

int file_open(const char* name, unsigned flags) { return open_place(place_of_dos_name(name), flags); }

int file_open_in_current_folder(const char* name, unsigned flags) {
  return open_place(place_of_dos_name(name, true), flags);
}

int file_open_host(const char* path, unsigned flags) {
  errno = 0;
  std::string text = path;
  if (text.empty()) return fail(FILE_NOT_FOUND, file_reason::NOT_FOUND);
  if (text.front() != '/') {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return fail(PATH_NOT_FOUND, file_reason::PATH_NOT_FOUND);
    text = std::string(buffer) + "/" + text;
  }
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return open_place(dos_place{"/", false, text.substr(1)}, flags);
}

int file_error() { return last_error; }

file_reason file_failure() { return last_reason; }

long file_read(int handle, void* buffer, unsigned count) {
  ssize_t n;
  do n = ::read(handle, buffer, count);
  while (n < 0 && errno == EINTR);
  if (n < 0) last_reason = file_reason::READ_FAILED;
  return static_cast<long>(n);
}

long file_write(int handle, const void* buffer, unsigned count) {
  const char* bytes = static_cast<const char*>(buffer);
  unsigned done = 0;
  int error_number = 0;
  while (done < count) {
    ssize_t n = ::write(handle, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_number = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<unsigned>(n);
  }
  if (done < count) {
    last_reason = write_failure_of(error_number);
    spoil_replacement(handle, error_number);
  }
  return done > 0 || count == 0 ? static_cast<long>(done) : -1;
}

long file_seek(int handle, long offset, seek_origin origin) {
  int whence = origin == SEEK_FROM_START ? SEEK_SET : origin == SEEK_FROM_CURRENT ? SEEK_CUR : SEEK_END;
  return static_cast<long>(::lseek(handle, offset, whence));
}

long file_length(int handle) {
  struct stat info;
  if (::fstat(handle, &info) != 0) return -1;
  return static_cast<long>(info.st_size);
}

int file_close(int handle) {
  std::size_t failed = 0;
  if (is_replacement(handle)) return commit_replacements(&handle, 1, failed);
  return ::close(handle) == 0 ? 0 : -1;
}

int file_close_all(const int* handles, std::size_t count, std::size_t& failed) {
  return commit_replacements(handles, count, failed);
}

void file_discard(int handle) {
  if (is_replacement(handle))
    discard_replacement(handle);
  else
    ::close(handle);
}

bool file_exists(const char* name) {
  errno = 0;
  auto missing = [] {
    fail(FILE_NOT_FOUND, file_reason::NOT_FOUND);
    return false;
  };
  auto at = locate(place_of_dos_name(name));
  if (!at) return missing();
  owned_fd entry(open_beneath(at->root, at->relative, false));
  struct stat info;
  if (!entry || ::fstat(entry.get(), &info) != 0) return missing();
  if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return true;
  errno = 0;
  return missing();
}

int file_delete(const char* name) {
  auto entry = changeable_entry(name);
  return entry && ::unlinkat(entry->folder.get(), entry->name.c_str(), 0) == 0 ? 0 : -1;
}

int make_directory(const char* name) {
  auto entry = changeable_entry(name);
  return entry && ::mkdirat(entry->folder.get(), entry->name.c_str(), 0777) == 0 ? 0 : -1;
}

int copy_permissions(int from, int handle) {
  struct stat info;
  if (::fstat(from, &info) != 0) return -1;
  mode_t mask = ::umask(0);
  ::umask(mask);
  unsigned mode = 0600u | ((info.st_mode & 0111) ? 0100u : 0u) | (info.st_mode & 0055u);
  return set_replacement_mode(handle, mode & ~mask);
}

}  // namespace platform
