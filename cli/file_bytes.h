// Whole files in for qx3, and bytes out through an open handle, with the
// platform's file services: the names are host paths from the command line.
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

// The name a message gives a file of the command line: "-" is standard
// input or output.
std::string file_shown(const std::string& path, bool output);

// Every byte through the handle; false when a write fails or comes short.
bool write_all(int handle, const std::string& bytes);

// What writes through an open file, carrying what it works on; false when
// a write failed.
using file_work = std::function<bool(int handle)>;
