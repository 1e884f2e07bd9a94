// Reading the MACH's fuses into the fuse map.
#include "buffer/prog_buffer.h"
#include "device/fuse_stream.h"
#include "device/mach_ops.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"

op_result read_mach() {
  cmd_zi();
  report_title(STEP_READ_MACH, "PROGRESSION LECTURE DU MACH");
  link_command("Zr");
  // The map is overwritten from here on: a time-out half-way leaves an
  // empty buffer, as a wrong sum does.
  the_program().buffer_kind = BUFFER_EMPTY;
  // Every position is overwritten, all 8 bits, so the map is not cleared
  // first.
  auto& map = the_program().fuse_map;
  const auto store = [&map](int row, int column, std::uint8_t b) {
    map[row][column] = b;
    return true;
  };
  if (receive_fuse_rows(store) == STREAM_SUM_AGREES) {
    the_program().buffer_kind = BUFFER_MACH;
    report_status(REASON_SUCCESS, "MACH LU");
    return OP_DONE;
  }
  the_program().buffer_kind = BUFFER_EMPTY;
  comm_error();
  return OP_CHECKSUM_ERROR;
}
