// The one programming buffer of the program and the buffer-line texts.
#include "buffer/prog_buffer.h"

#include <cstdio>
#include <cstring>

std::uint8_t prog_buffer[PROG_BUFFER_SIZE];
std::uint8_t fuse_map[FUSE_ROWS][FUSE_ROW_STRIDE];
std::uint16_t buffer_checksum;
std::int16_t buffer_kind = BUFFER_EMPTY;

void clear_prog_buffer() { std::memset(prog_buffer, 0xFF, sizeof prog_buffer); }

void erase_fuse_map() {
  // One set bit for each of the four blocks that share the byte.
  for (auto& row : fuse_map) std::memset(row, 0x0F, FUSE_COLUMNS);
}

void sum_prog_buffer(std::int32_t n) {
  std::uint16_t sum = 0;
  // The sum wraps at 65536: a full image of 0xFF adds up to 0x7F8000 and leaves 0x8000. An n past
  // the buffer is cut to its size.
  for (std::int32_t i = 0; i < n && i < PROG_BUFFER_SIZE; ++i) sum = static_cast<std::uint16_t>(sum + prog_buffer[i]);
  buffer_checksum = sum;
}

// The EPROM text lives in a static array, so the pointer outlasts the call, but the next EPROM
// text overwrites it.
const char* buffer_line_text() {
  // 30 characters each, so that a shorter state overwrites a longer one.
  static char line[31];
  switch (buffer_kind) {
    case BUFFER_EPROM:
      std::snprintf(line, sizeof line, "FICHIER EPROM CHECKSUM : %4.4X", static_cast<unsigned>(buffer_checksum));
      return line;
    case BUFFER_MACH:
      return "FICHIER MACH                  ";
    default:
      return "VIDE                          ";
  }
}

void reset_prog_buffer() {
  std::memset(prog_buffer, 0, sizeof prog_buffer);
  std::memset(fuse_map, 0, sizeof fuse_map);
  buffer_checksum = 0;
  buffer_kind = BUFFER_EMPTY;
}
