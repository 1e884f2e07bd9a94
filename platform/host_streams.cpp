#include "platform/host_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {
namespace {

constexpr int MAX_LINKS = 16;

// N when the path is /dev/fd/N, /dev/stdin, /dev/stdout, /dev/stderr or
// /proc/self/fd/N (or /proc/PID/fd/N with this process's PID).
std::optional<int> descriptor_path(std::string_view path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                  std::string_view(own)}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view number = path.substr(prefix.size());
    int n = -1;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (error == std::errc() && end == number.data() + number.size() && n >= 0) return n;
  }
  return std::nullopt;
}

// The descriptor the path names, following its symbolic links one by one.
std::optional<int> descriptor_named(std::string path) {
  for (int i = 0; i < MAX_LINKS; ++i) {
    if (auto n = descriptor_path(path)) return n;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) return std::nullopt;
    const std::string next(target, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    path = next.front() == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
  }
  return std::nullopt;
}

int duplicate(int descriptor, host_stream& stream) {
  const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return errno;
  stream = {fd, descriptor};
  return 0;
}

// A pipe, a terminal or a device, opened as it is and written or read
// blocking. wait: a FIFO is opened when its peer comes, as a reader of one
// waits for its writer; else a FIFO with no reader fails at once (ENXIO).
int open_directly(const char* path, int access, bool wait, host_stream& stream) {
  int fd;
  do fd = ::open(path, access | (wait ? 0 : O_NONBLOCK) | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  if (!wait) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  stream = {fd, -1};
  return 0;
}

}  // namespace

int open_host_input(const char* path, host_stream& stream) {
  stream = {};
  if (std::string_view(path) == "-") return duplicate(0, stream);
  if (auto n = descriptor_named(path)) return duplicate(*n, stream);
  struct stat info;
  if (::stat(path, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return open_directly(path, O_RDONLY, true, stream);
  const int handle = file_open_host(path, OPEN_READ | OPEN_BINARY);
  if (handle < 0) return errno != 0 ? errno : EACCES;
  stream = {handle, -1};
  return 0;
}

int open_host_output(const char* path, host_stream& stream) {
  stream = {};
  // A reader that went away is a write error to report, not the end of
  // the program.
  ::signal(SIGPIPE, SIG_IGN);
  if (std::string_view(path) == "-") return duplicate(1, stream);
  if (auto n = descriptor_named(path)) return duplicate(*n, stream);
  struct stat info;
  if (::stat(path, &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return open_directly(path, O_WRONLY, false, stream);
  }
  errno = 0;
  const int handle = file_open_host(path, OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE | OPEN_BINARY);
  if (handle < 0) return errno != 0 ? errno : EACCES;
  stream = {handle, -1};
  return 0;
}

int handle_reading(const std::string& bytes) {
  const int fd = ::memfd_create("qx3-input", MFD_CLOEXEC);
  if (fd < 0) return -1;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace platform
