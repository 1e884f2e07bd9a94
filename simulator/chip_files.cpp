#include "simulator/chip_files.h"

#include <sys/stat.h>

#include "platform/descriptor_limit.h"
#include "platform/files.h"
#include "platform/message_language.h"

namespace sim {

namespace {

constexpr std::size_t MACH_FILE_SIZE = MACH_ROWS * MACH_COLUMNS + 1;

// The reason added to a failure when the process had no descriptor left.
std::string out_of_descriptors() {
  if (platform::file_failure() != platform::file_reason::TOO_MANY_OPEN) return "";
  return std::string(" (") + platform::said(platform::DESCRIPTOR_LIMIT_TEXT, platform::DESCRIPTOR_LIMIT_ENGLISH) + ")";
}

// Replaces the file whole through the platform's file services, so that a
// crash or a full disk leaves the previous content, no temporary name is
// ever followed, and a file the user made read-only stays untouched.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  const int handle = platform::file_open_host(
      path.c_str(), platform::OPEN_WRITE | platform::OPEN_CREATE | platform::OPEN_TRUNCATE | platform::OPEN_BINARY);
  bool ok = handle >= 0;
  if (ok && platform::file_write(handle, bytes.data(), static_cast<unsigned>(bytes.size())) !=
                static_cast<long>(bytes.size())) {
    platform::file_discard(handle);
    ok = false;
  } else if (ok) {
    ok = platform::file_close(handle) == 0;
  }
  if (!ok) error = platform::said("\xC3\xA9" "criture impossible de ", "cannot write ") + path + out_of_descriptors();
  return ok;
}

// Why an existing path could not be opened for reading.
std::string unreadable(const std::string& path, const char* label) {
  struct stat info {};
  const std::string start = std::string(label) + platform::said(" : ", ": ");
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return start + path + platform::said(" est un dossier", " is a folder");
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return start + path + platform::said(" n'est pas un fichier ordinaire", " is not a regular file");
  return start + platform::said("lecture impossible de ", "cannot read ") + path + out_of_descriptors();
}

// Fills bytes with the file, which must be a regular file of exactly size
// bytes: a FIFO, a terminal or a device is never opened for reading, and
// the size is known before a byte is read. missing is set (and bytes left
// empty) when there is no such file.
bool read_file(const std::string& path, const char* label, std::size_t size, std::vector<std::uint8_t>& bytes,
               bool& missing, std::string& error) {
  missing = false;
  const int handle = platform::file_open_host(path.c_str(), platform::OPEN_READ | platform::OPEN_BINARY);
  if (handle < 0) {
    missing = platform::file_error() == platform::FILE_NOT_FOUND;
    if (!missing) error = unreadable(path, label);
    return missing;
  }
  const long length = platform::file_length(handle);
  if (length >= 0 && static_cast<std::size_t>(length) != size) {
    platform::file_close(handle);
    error = std::string(label) + platform::said(" : le fichier ", ": the file ") + path +
            platform::said(" a ", " holds ") + std::to_string(length) +
            platform::said(" octets au lieu de ", " bytes instead of ") + std::to_string(size);
    return false;
  }
  // One byte more than the chip holds shows a file that grew meanwhile.
  bytes.resize(size + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const long n = platform::file_read(handle, bytes.data() + got, static_cast<unsigned>(bytes.size() - got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  platform::file_close(handle);
  if (length < 0 || got != size) {
    error = std::string(label) + platform::said(" : lecture impossible de ", ": cannot read ") + path;
    return false;
  }
  bytes.resize(size);
  return true;
}

// A missing file is created with the blank chip; an existing one must hold
// exactly the chip's size, or it is refused and left as it is.
bool load_file(const std::string& path, const char* label, const std::vector<std::uint8_t>& blank,
               std::vector<std::uint8_t>& bytes, std::string& error) {
  bool missing = false;
  if (!read_file(path, label, blank.size(), bytes, missing, error)) return false;
  if (!missing) return true;
  bytes = blank;
  if (write_file(path, blank, error)) return true;
  error = std::string(label) + platform::said(" : ", ": ") + error;
  return false;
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
