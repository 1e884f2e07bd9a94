// Whole files in and out for qx3, through the platform's file services.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Every byte of the file, or the reason it could not be read ("cannot be
// opened", "read error", "larger than N bytes").
struct file_read_result {
  std::string bytes;
  std::optional<std::string> error;
};
file_read_result read_file_bytes(const std::string& path, std::size_t limit);

// Replaces the file whole; false when it could not be written.
bool write_file_bytes(const std::string& path, const std::string& bytes);
