#include "simulator/chip_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace sim {

namespace {

constexpr std::size_t MACH_FILE_SIZE = MACH_ROWS * MACH_COLUMNS + 1;

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the bytes to a temporary file in the same folder and renames it
// over path, so that a crash or a full disk leaves the previous content
// whole. A file the user made read-only stays untouched.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string& error) {
  error = "\xC3\xA9" "criture impossible de " + path;
  struct stat old {};
  const bool had_old = stat(path.c_str(), &old) == 0;
  if (had_old && access(path.c_str(), W_OK) != 0) return false;
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // The old file's permissions carry over where the file system keeps any.
  if (had_old) (void)fchmod(fd, old.st_mode & 07777);
  bool ok = write_all(fd, bytes) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  error.clear();
  return true;
}

// Reads the whole file; false with a message when it exists but cannot be
// read. missing is set (and bytes left empty) when there is no such file.
bool read_file(const std::string& path, const char* label, std::vector<std::uint8_t>& bytes,
               bool& missing, std::string& error) {
  const std::string unreadable = std::string(label) + " : lecture impossible de " + path;
  struct stat info {};
  missing = false;
  if (stat(path.c_str(), &info) != 0) {
    missing = errno == ENOENT;
    if (!missing) error = unreadable;
    return missing;
  }
  if (S_ISDIR(info.st_mode)) {
    error = std::string(label) + " : " + path + " est un dossier";
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = unreadable;
    return false;
  }
  std::uint8_t buffer[8192];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fd);
  if (n < 0) {
    error = unreadable;
    return false;
  }
  return true;
}

// A missing file is created with the blank chip; an existing one must hold
// exactly size bytes, or it is refused and left as it is.
bool load_file(const std::string& path, const char* label, const std::vector<std::uint8_t>& blank,
               std::vector<std::uint8_t>& bytes, std::string& error) {
  bool missing = false;
  if (!read_file(path, label, bytes, missing, error)) return false;
  if (missing) {
    bytes = blank;
    if (write_file(path, blank, error)) return true;
    error = std::string(label) + " : " + error;
    return false;
  }
  if (bytes.size() != blank.size()) {
    error = std::string(label) + " : le fichier " + path + " a " + std::to_string(bytes.size()) +
            " octets au lieu de " + std::to_string(blank.size());
    return false;
  }
  return true;
}

std::vector<std::uint8_t> mach_bytes(const fuse_rows& fuses, bool protect) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(MACH_FILE_SIZE);
  for (const auto& row : fuses) bytes.insert(bytes.end(), row.begin(), row.end());
  bytes.push_back(protect ? 1 : 0);
  return bytes;
}

}  // namespace

std::optional<std::string> load_eprom(const std::string& path, const char* label, std::vector<std::uint8_t>& chip) {
  if (path.empty()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!load_file(path, label, chip, bytes, error)) return error;
  chip = std::move(bytes);
  return std::nullopt;
}

std::optional<std::string> store_eprom(const std::string& path, const std::vector<std::uint8_t>& chip) {
  std::string error;
  if (path.empty() || write_file(path, chip, error)) return std::nullopt;
  return error;
}

std::optional<std::string> load_mach(const std::string& path, fuse_rows& fuses, bool& protect) {
  if (path.empty()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!load_file(path, "mach", mach_bytes(fuses, protect), bytes, error)) return error;
  for (int r = 0; r < MACH_ROWS; ++r)
    for (int c = 0; c < MACH_COLUMNS; ++c) fuses[r][c] = bytes[r * MACH_COLUMNS + c];
  protect = bytes.back() != 0;
  return std::nullopt;
}

std::optional<std::string> store_mach(const std::string& path, const fuse_rows& fuses, bool protect) {
  std::string error;
  if (path.empty() || write_file(path, mach_bytes(fuses, protect), error)) return std::nullopt;
  return error;
}

}  // namespace sim
