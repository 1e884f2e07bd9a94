// Whole files in and out for qx3, through the platform's file services:
// the names are host paths from the command line.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// Every byte of the file, or the reason it could not be read ("cannot be
// opened (REASON)", "read error (REASON)", "larger than N bytes"). "-" is
// standard input; a pipe or a descriptor's name is read directly.
struct file_read_result {
  std::string bytes;
  std::optional<std::string> error;
};
file_read_result read_file_bytes(const std::string& path, std::size_t limit);

// Every byte through the handle; false when a write fails or comes short.
bool write_all(int handle, const std::string& bytes);

// Replaces the file whole; false when it could not be written, the old file
// then left as it was.
bool write_file_bytes(const std::string& path, const std::string& bytes);

// What writes or reads through an open file, carrying what it works on;
// false when a write or a read failed.
using file_work = std::function<bool(int handle)>;
// Replaces the file whole with what write puts through the handle it is given.
bool write_file_with(const std::string& path, const file_work& write);
// Gives read the open file; false when it cannot be opened or read fails.
bool read_file_with(const std::string& path, const file_work& read);
