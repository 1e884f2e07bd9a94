#include "device/fuse_stream.h"

#include "buffer/prog_buffer.h"
#include "device/transfer_checks.h"
#include "link/link.h"
#include "link/op_sink.h"

namespace {

constexpr std::int32_t MAP_BYTES = FUSE_ROWS * FUSE_COLUMNS;
constexpr std::int32_t SUM_AND_OK_BYTES = 3;

// The module streams the whole map, its sum and "OK" whatever the PC does
// with them; left in the line, they would be read as the echoes and the
// acknowledgement of the next command.
void drop_rest_of_stream(std::int32_t received) {
  for (std::int32_t n = received; n < MAP_BYTES + SUM_AND_OK_BYTES; ++n) link_receive();
}

}  // namespace

fuse_stream_end receive_fuse_rows(const fuse_byte_taker& take) {
  std::uint16_t sum = 0;
  for (int r = 0; r < FUSE_ROWS; ++r) {
    report_progress(r * FUSE_COLUMNS, MAP_BYTES, FUSE_COLUMNS);
    for (int j = 0; j < FUSE_COLUMNS; ++j) {
      const std::uint8_t b = link_receive();
      if (!take(r, FUSE_COLUMNS - 1 - j, b)) {
        drop_rest_of_stream(r * FUSE_COLUMNS + j + 1);
        return STREAM_STOPPED;
      }
      add_to_sum(sum, b);
    }
  }
  return module_sum_agrees(sum) ? STREAM_SUM_AGREES : STREAM_SUM_DIFFERS;
}

bool send_fuse_rows() {
  std::uint16_t sum = 0;
  for (int r = 0; r < FUSE_ROWS; ++r) {
    report_progress(r * FUSE_COLUMNS, MAP_BYTES, FUSE_COLUMNS);
    for (int column = 0; column < FUSE_COLUMNS; ++column) {
      const std::uint8_t b = the_program().fuse_map[r][column];
      link_exchange(b);
      add_to_sum(sum, b);
    }
  }
  return module_sum_agrees(sum);
}
