#include "simulator/chip_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace sim {

namespace {

constexpr std::size_t MACH_FILE_SIZE = MACH_ROWS * MACH_COLUMNS + 1;

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
  if (file) file.flush();
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Reads the whole file; false with a message when it exists but cannot be
// read. missing is set (and bytes left empty) when there is no such file.
bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes, bool& missing,
               std::string& error) {
  std::error_code ec;
  missing = !std::filesystem::exists(path, ec);
  if (missing) return true;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + " is a directory";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) {
    error = "cannot read " + path;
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

bool load_eprom(const std::string& path, const char* label, std::vector<std::uint8_t>& chip,
                std::string& error) {
  if (path.empty()) return true;
  std::vector<std::uint8_t> bytes;
  bool missing = false;
  if (!read_file(path, bytes, missing, error)) return false;
  if (missing) return write_file(path, chip, error);
  if (bytes.size() > chip.size()) {
    error = std::string(label) + " file " + path + " has " + std::to_string(bytes.size()) +
            " bytes, more than the EPROM's " + std::to_string(chip.size());
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), chip.begin());
  return true;
}

bool store_eprom(const std::string& path, const std::vector<std::uint8_t>& chip,
                 std::string& error) {
  return path.empty() || write_file(path, chip, error);
}

bool load_mach(const std::string& path, fuse_rows& fuses, bool& protect, std::string& error) {
  if (path.empty()) return true;
  std::vector<std::uint8_t> bytes;
  bool missing = false;
  if (!read_file(path, bytes, missing, error)) return false;
  if (missing) return write_file(path, mach_bytes(fuses, protect), error);
  if (bytes.size() != MACH_FILE_SIZE) {
    error = "MACH file " + path + " has " + std::to_string(bytes.size()) + " bytes, not " +
            std::to_string(MACH_FILE_SIZE);
    return false;
  }
  for (int r = 0; r < MACH_ROWS; ++r)
    for (int c = 0; c < MACH_COLUMNS; ++c) fuses[r][c] = bytes[r * MACH_COLUMNS + c];
  protect = bytes.back() != 0;
  return true;
}

bool store_mach(const std::string& path, const fuse_rows& fuses, bool protect,
                std::string& error) {
  return path.empty() || write_file(path, mach_bytes(fuses, protect), error);
}

}  // namespace sim
