// The JEDEC-to-EPROM conversion: the fuse map as a source-EPROM image for
// the module's MACH copy, each row in both byte orders of the MACH exchange.
#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"

#include <cstring>

namespace {
// Lays out the fuse map in prog_buffer as header text, rows from offset 50, then a two-byte
// protection mark. convert_jedec_to_eprom checks the buffer kind, asks and shows progress;
// fuse_map_to_image copies and sets the kind to BUFFER_EPROM, so a second conversion is refused
// until the kind is BUFFER_MACH again.
constexpr char CONVERSION_HEADER[] = "ORMEK SYS JEDEC EPROM MACH 130/131 VERSION 01.00";
static_assert(sizeof CONVERSION_HEADER == 49);
constexpr int ROWS_START = 50;
constexpr int ROW_BYTES = 2 * FUSE_COLUMNS;
constexpr int PROTECTION_MARK = ROWS_START + FUSE_ROWS * ROW_BYTES;
}  // namespace

void fuse_map_to_image(bool protect) {
  clear_prog_buffer();
  std::memcpy(the_program().prog_buffer, CONVERSION_HEADER, sizeof CONVERSION_HEADER);
  the_program().prog_buffer[sizeof CONVERSION_HEADER] = 0;
  for (int row = 0; row < FUSE_ROWS; ++row) {
    std::uint8_t* out = the_program().prog_buffer + ROWS_START + ROW_BYTES * row;
    for (int j = 0; j < FUSE_COLUMNS; ++j) {
      out[2 * j] = the_program().fuse_map[row][j];
      out[2 * j + 1] = the_program().fuse_map[row][FUSE_COLUMNS - 1 - j];
    }
  }
  the_program().prog_buffer[PROTECTION_MARK] = 'P';
  the_program().prog_buffer[PROTECTION_MARK + 1] = protect ? '2' : '0';
  the_program().buffer_kind = BUFFER_EPROM;
  sum_prog_buffer(PROG_BUFFER_SIZE);
}
