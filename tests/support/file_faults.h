// Shared test helpers for file failures: an entry nothing can write or
// replace, a child process under a file-size limit, entries that are no
// regular file, and the names a folder holds.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// While it lives, the file cannot be written or replaced, and no entry can be
// added to, removed from or renamed in the folder, not even by root (the
// file system's immutable flag). applied() is false where the file system
// or the test's privileges do not allow it.
class immutable_entry {
 public:
  explicit immutable_entry(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
    int flags = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      applied_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~immutable_entry() {
    if (applied_) {
      int flags = 0;
      ::ioctl(fd_, FS_IOC_GETFLAGS, &flags);
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  immutable_entry(const immutable_entry&) = delete;
  immutable_entry& operator=(const immutable_entry&) = delete;
  bool applied() const { return applied_; }

 private:
  int fd_;
  bool applied_ = false;
};

// Runs body in a child process whose files may not grow past limit bytes,
// with SIGXFSZ at its default disposition, as a shell leaves it: a write
// past the limit kills the child unless the code under test prevents it.
// The child's wait status.
inline int run_under_file_size_limit(rlim_t limit, const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit current{};
    ::getrlimit(RLIMIT_FSIZE, &current);
    rlimit lowered{limit, current.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &lowered);
    ::_exit(body());
  }
  int status = -1;
  while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

enum class special_kind { FIFO, DEVICE, SOCKET, DIRECTORY };
inline const char* special_name(special_kind kind) {
  switch (kind) {
    case special_kind::FIFO: return "fifo";
    case special_kind::DEVICE: return "device";
    case special_kind::SOCKET: return "socket";
    default: return "directory";
  }
}

// Makes an entry of that kind at path (the device is a copy of /dev/null's
// node, which needs root); false when this test cannot make it.
inline bool make_special(const std::filesystem::path& path, special_kind kind) {
  switch (kind) {
    case special_kind::FIFO: return ::mkfifo(path.c_str(), 0666) == 0;
    case special_kind::DEVICE: return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case special_kind::DIRECTORY: return ::mkdir(path.c_str(), 0777) == 0;
    case special_kind::SOCKET: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.native().size() >= sizeof address.sun_path) return false;
      std::strcpy(address.sun_path, path.c_str());
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      if (fd >= 0) ::close(fd);
      return made;
    }
  }
  return false;
}

inline bool is_kind(const std::filesystem::path& path, special_kind kind) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return false;
  switch (kind) {
    case special_kind::FIFO: return S_ISFIFO(info.st_mode);
    case special_kind::DEVICE: return S_ISCHR(info.st_mode);
    case special_kind::SOCKET: return S_ISSOCK(info.st_mode);
    default: return S_ISDIR(info.st_mode);
  }
}

// Runs body in a child process with a mount namespace of its own, where
// mount has first made its mounts (a file bound over another, a small file
// system); they vanish with the child. The child's wait status, or -1 when
// this test may not make a mount namespace.
inline int run_with_mounts(const std::function<bool()>& mount, const std::function<int()>& body) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    bool made = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                mount();
    char answer = made ? 'y' : 'n';
    ssize_t ignored = ::write(ready[1], &answer, 1);
    (void)ignored;
    ::_exit(made ? body() : 0);
  }
  ::close(ready[1]);
  char answer = 'n';
  ssize_t got = ::read(ready[0], &answer, 1);
  ::close(ready[0]);
  int status = -1;
  while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return got == 1 && answer == 'y' ? status : -1;
}

// The names in the folder, sorted; a temporary file left behind shows here.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test_support
