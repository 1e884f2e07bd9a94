// Shared test data: an EPROM image that carries the buffer's fuse map in the
// layout the JEDEC-to-EPROM conversion writes, as the module's MACH copy
// reads it from the source socket. Written out here, independently of the
// conversion itself.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "buffer/prog_buffer.h"

namespace test_support {

inline std::vector<std::uint8_t> converted_image(int size) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0xFF);
  const char header[] = "ORMEK SYS JEDEC EPROM MACH 130/131 VERSION 01.00";
  std::memcpy(bytes.data(), header, sizeof header);
  bytes[49] = 0;
  for (int r = 0; r < FUSE_ROWS; ++r) {
    for (int j = 0; j < FUSE_COLUMNS; ++j) {
      bytes[50 + 144 * r + 2 * j] = the_program().fuse_map[r][j];
      bytes[51 + 144 * r + 2 * j] = the_program().fuse_map[r][FUSE_COLUMNS - 1 - j];
    }
  }
  bytes[8834] = 'P';
  bytes[8835] = '0';
  return bytes;
}

}  // namespace test_support
