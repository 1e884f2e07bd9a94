// An EPROM image as a file describes it: the bytes from address 0, with 0xFF
// wherever no record gives data, which addresses the file gives, and how far
// its data reaches, which may be past what any EPROM holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "buffer/prog_buffer.h"

struct image_data {
  // Addresses 0 .. min(end, PROG_BUFFER_SIZE) - 1; bytes past the largest
  // EPROM are not kept, only counted in end and fill_end.
  std::vector<std::uint8_t> bytes;
  // The line of the file that gave each kept address, 0 where none did; a
  // raw file gives every address on its line 1.
  std::vector<int> given_at;
  // One past the highest address that holds data; 0 for no data.
  std::uint64_t end = 0;
  // One past the highest address whose byte is not 0xFF: beyond it the
  // file holds only what a blank chip holds.
  std::uint64_t fill_end = 0;

  // Stores the byte that line gives at the address, growing the image with
  // 0xFF. The earlier line is returned when it gave the address another
  // value; the byte is then not stored.
  std::optional<int> put(std::uint64_t address, std::uint8_t value, int line);
  bool given(std::size_t address) const { return address < given_at.size() && given_at[address] != 0; }
  // How many addresses below limit the file gives.
  std::size_t given_below(std::size_t limit) const;
};

// A file's text that could not be read as an image; line is 0 when the
// fault belongs to no one line (a missing end record).
struct format_error {
  int line = 0;
  std::string what;
};

// The refusal of a byte given twice with different values, naming the
// earlier line (the error's own line is the later one).
format_error contradicting(std::uint64_t address, std::uint8_t value, int line, int earlier_line,
                           const image_data& image);
