#include "device/fuse_stream.h"

#include "buffer/prog_buffer.h"
#include "device/transfer_checks.h"
#include "link/link.h"
#include "link/op_sink.h"

namespace {

constexpr std::int32_t MAP_BYTES = FUSE_ROWS * FUSE_COLUMNS;

}  // namespace

fuse_stream_end receive_fuse_rows(fuse_byte_taker take) {
  std::uint16_t sum = 0;
  for (int r = 0; r < FUSE_ROWS; ++r) {
    report_progress(r * FUSE_COLUMNS, MAP_BYTES, FUSE_COLUMNS);
    for (int j = 0; j < FUSE_COLUMNS; ++j) {
      const std::uint8_t b = link_receive();
      if (!take(r, FUSE_COLUMNS - 1 - j, b)) return STREAM_STOPPED;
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
      const std::uint8_t b = fuse_map[r][column];
      link_exchange(b);
      add_to_sum(sum, b);
    }
  }
  return module_sum_agrees(sum);
}
