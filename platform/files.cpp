// DOS file services over POSIX file descriptors, and the drive table.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

struct drive_table {
  std::array<std::optional<std::string>, 26> folders;
  drive_table() {
    if (const char* home = std::getenv("HOME"); home && *home) folders['C' - 'A'] = home;
  }
};

drive_table& drives() {
  static drive_table table;
  return table;
}

int drive_index(char letter) {
  int upper = std::toupper(static_cast<unsigned char>(letter));
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals name but for the case of its
// letters, or nothing.
std::optional<std::string> entry_ignoring_case(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

// DOS names know no case: "demo.bin" opens DEMO.BIN. Each part of the path
// that does not exist as typed is looked up ignoring case; from the first
// part found neither way on, the rest stays as typed (a file to create).
std::string match_case(const std::string& path) {
  if (path.empty() || exists(path)) return path;
  std::string done = path.front() == '/' ? "/" : "";
  std::size_t start = done.size();
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    std::string candidate = done + part;
    if (!part.empty() && !exists(candidate)) {
      auto entry = entry_ignoring_case(done, part);
      if (!entry) return done + path.substr(start);
      candidate = done + *entry;
    }
    done = end < path.size() ? candidate + "/" : candidate;
    start = end + 1;
  }
  return done;
}

}  // namespace

std::optional<std::string> drive_folder(char letter) {
  int index = drive_index(letter);
  if (index < 0) return std::nullopt;
  return drives().folders[static_cast<std::size_t>(index)];
}

void map_drive(char letter, const std::string& folder) {
  int index = drive_index(letter);
  if (index < 0) return;
  auto& entry = drives().folders[static_cast<std::size_t>(index)];
  if (folder.empty())
    entry.reset();
  else
    entry = folder;
}

std::optional<std::string> host_path(const char* name) {
  std::string text = name;
  if (text.size() < 2 || text[1] != ':' || drive_index(text[0]) < 0) return match_case(text);
  auto folder = drive_folder(text[0]);
  if (!folder) return std::nullopt;
  std::string rest = text.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  // A name without a directory on the drive ("C:X.BIN") is taken from the
  // drive's root, the only current directory a drive has here.
  std::string path = *folder;
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (rest.empty()) return path.empty() ? std::string("/") : path;
  if (rest.front() != '/') path += '/';
  return match_case(path + rest);
}

int file_open(const char* name, unsigned flags) {
  auto path = host_path(name);
  if (!path) return -1;
  int mode = O_RDONLY;
  if ((flags & OPEN_READ_WRITE) == OPEN_READ_WRITE)
    mode = O_RDWR;
  else if (flags & OPEN_WRITE)
    mode = O_WRONLY;
  if (flags & OPEN_CREATE) mode |= O_CREAT;
  if (flags & OPEN_TRUNCATE) mode |= O_TRUNC;
  int fd;
  do fd = ::open(path->c_str(), mode | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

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
    if (n <= 0) return done > 0 ? static_cast<long>(done) : -1;
    done += static_cast<unsigned>(n);
  }
  return static_cast<long>(done);
}

long file_seek(int handle, long offset, seek_origin origin) {
  int whence = origin == SEEK_FROM_START ? SEEK_SET : origin == SEEK_FROM_CURRENT ? SEEK_CUR : SEEK_END;
  return static_cast<long>(::lseek(handle, offset, whence));
}

long file_length(int handle) {
  struct stat info;
  if (fstat(handle, &info) != 0) return -1;
  return static_cast<long>(info.st_size);
}

int file_close(int handle) { return ::close(handle) == 0 ? 0 : -1; }

bool file_exists(const char* name) {
  auto path = host_path(name);
  struct stat info;
  if (!path || stat(path->c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
}

int file_delete(const char* name) {
  auto path = host_path(name);
  return path && ::unlink(path->c_str()) == 0 ? 0 : -1;
}

int make_directory(const char* name) {
  auto path = host_path(name);
  return path && ::mkdir(path->c_str(), 0777) == 0 ? 0 : -1;
}

int copy_permissions(const char* from, const char* to) {
  auto source = host_path(from);
  auto target = host_path(to);
  struct stat info;
  if (!source || !target || stat(source->c_str(), &info) != 0) return -1;
  return chmod(target->c_str(), info.st_mode & 07777) == 0 ? 0 : -1;
}

void reset_drives() {
  drives() = drive_table();
}

}  // namespace platform
