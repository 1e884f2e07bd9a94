// An EPROM image as a file describes it: the bytes from address 0, with 0xFF
// wherever no record gives data, and how far the file's data reaches, which
// may be past what any EPROM holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "buffer/prog_buffer.h"

struct image_data {
  // Addresses 0 .. min(end, PROG_BUFFER_SIZE) - 1; bytes past the largest
  // EPROM are not kept, only counted in end.
  std::vector<std::uint8_t> bytes;
  // One past the highest address that holds data; 0 for no data.
  std::uint64_t end = 0;

  // Stores a byte at an address, growing the image with 0xFF.
  void put(std::uint64_t address, std::uint8_t value);
};

// A file's text that could not be read as an image; line is 0 when the
// fault belongs to no one line (a missing end record).
struct format_error {
  int line = 0;
  std::string what;
};
