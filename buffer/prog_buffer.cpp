// The programming buffer's fills and sums, and the buffer-line texts.
#include "buffer/prog_buffer.h"

#include <cstdio>
#include <cstring>

void clear_prog_buffer() { std::memset(the_program().prog_buffer, 0xFF, sizeof the_program().prog_buffer); }

void erase_fuse_map() {
  for (auto& row : the_program().fuse_map) std::memset(row, 0x0F, FUSE_COLUMNS);
}

void sum_prog_buffer(std::int32_t n) {
  std::uint16_t sum = 0;
  for (std::int32_t i = 0; i < n && i < PROG_BUFFER_SIZE; ++i) sum = static_cast<std::uint16_t>(sum + the_program().prog_buffer[i]);
  the_program().buffer_checksum = sum;
}

std::string buffer_line_text() {
  // 30 characters each, so that a shorter state overwrites a longer one.
  switch (the_program().buffer_kind) {
    case BUFFER_EPROM: {
      char line[31];
      std::snprintf(line, sizeof line, "FICHIER EPROM CHECKSUM : %4.4X", static_cast<unsigned>(the_program().buffer_checksum));
      return line;
    }
    case BUFFER_MACH:
      return "FICHIER MACH                  ";
    default:
      return "VIDE                          ";
  }
}
