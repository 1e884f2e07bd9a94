// DOS file services over POSIX file descriptors.
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files_internal.h"

namespace platform {
namespace {

int last_error = 0;

int fail(int code) {
  last_error = code;
  return -1;
}

std::optional<std::string> refuse(int code) {
  last_error = code;
  return std::nullopt;
}

// A write past a file-size limit, or into a closed pipe, must end in an
// error code the caller can report, not in the death of the program.
void ignore_write_signals() {
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

// The host file that a write to name replaces; nothing (error set) when the
// write is refused: a folder outside the root, an entry that is no regular
// file, or a file this process may not write. A symbolic link to a file under the root is written
// through; one that leads outside, or nowhere, is replaced itself.
std::optional<std::string> write_target(const resolved_name& name) {
  auto root = real_path(name.root);
  if (!root) return refuse(PATH_NOT_FOUND);
  if (name.path == name.root) return refuse(ACCESS_DENIED);
  auto folder = real_path(folder_of(name.path));
  if (!folder) return refuse(PATH_NOT_FOUND);
  if (!path_inside(*folder, *root)) return refuse(ACCESS_DENIED);
  std::string target = (*folder == "/" ? "" : *folder) + name.path.substr(name.path.rfind('/'));
  struct stat info;
  if (::lstat(target.c_str(), &info) != 0) return target;
  if (S_ISLNK(info.st_mode)) {
    auto linked = real_path(target);
    if (!linked || !path_inside(*linked, *root) || ::stat(linked->c_str(), &info) != 0) return target;
    target = *linked;
  }
  // A file this process may not write stays, as DOS keeps a read-only file.
  if (!S_ISREG(info.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return refuse(ACCESS_DENIED);
  return target;
}

// The host path of name for a call that changes the entry itself (delete,
// make a folder): nothing when its folder lies outside the root.
std::optional<std::string> changeable_entry(const char* name) {
  auto resolved = resolve_dos_name(name);
  if (!resolved || resolved->path == resolved->root) return std::nullopt;
  auto root = real_path(resolved->root);
  auto folder = real_path(folder_of(resolved->path));
  if (!root || !folder || !path_inside(*folder, *root)) return std::nullopt;
  return resolved->path;
}

int open_for_reading(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return fail(errno == ENOENT ? FILE_NOT_FOUND : PATH_NOT_FOUND);
  // Checked before the open too: opening a device can act on it.
  if (!S_ISREG(info.st_mode)) return fail(ACCESS_DENIED);
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(errno == ENOENT ? FILE_NOT_FOUND : ACCESS_DENIED);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(ACCESS_DENIED);
  }
  return fd;
}

int open_resolved(const resolved_name& name, unsigned flags) {
  if (!(flags & (OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE))) return open_for_reading(name.path);
  auto target = write_target(name);
  if (!target) return -1;
  if (!(flags & OPEN_CREATE) && ::access(target->c_str(), F_OK) != 0) return fail(FILE_NOT_FOUND);
  ignore_write_signals();
  return begin_replacement(*target, !(flags & OPEN_TRUNCATE), last_error);
}

}  // namespace

int file_open(const char* name, unsigned flags) {
  auto resolved = resolve_dos_name(name);
  if (!resolved) return fail(PATH_NOT_FOUND);
  return open_resolved(*resolved, flags);
}

int file_open_host(const char* path, unsigned flags) {
  std::string text = path;
  if (text.empty()) return fail(FILE_NOT_FOUND);
  if (text.front() != '/') {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return fail(PATH_NOT_FOUND);
    text = std::string(buffer) + "/" + text;
  }
  return open_resolved(resolved_name{text, "/"}, flags);
}

int file_error() { return last_error; }

long file_read(int handle, void* buffer, unsigned count) {
  ssize_t n;
  do n = ::read(handle, buffer, count);
  while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long file_write(int handle, const void* buffer, unsigned count) {
  const char* bytes = static_cast<const char*>(buffer);
  unsigned done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<unsigned>(n);
  }
  if (done < count) spoil_replacement(handle);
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
  if (is_replacement(handle)) return commit_replacement(handle);
  return ::close(handle) == 0 ? 0 : -1;
}

void file_discard(int handle) {
  if (is_replacement(handle))
    discard_replacement(handle);
  else
    ::close(handle);
}

bool file_exists(const char* name) {
  auto path = host_path(name);
  struct stat info;
  if (!path || ::stat(path->c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
}

int file_delete(const char* name) {
  auto path = changeable_entry(name);
  return path && ::unlink(path->c_str()) == 0 ? 0 : -1;
}

int make_directory(const char* name) {
  auto path = changeable_entry(name);
  return path && ::mkdir(path->c_str(), 0777) == 0 ? 0 : -1;
}

int copy_permissions(const char* from, int handle) {
  auto source = host_path(from);
  struct stat info;
  if (!source || ::stat(source->c_str(), &info) != 0) return -1;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return set_replacement_mode(handle, (0666 | (info.st_mode & 0111)) & ~mask & 0777);
}

}  // namespace platform
