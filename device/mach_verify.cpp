// Comparing the MACH's fuses with the fuse map.
#include "buffer/prog_buffer.h"
#include "device/fuse_stream.h"
#include "device/mach_ops.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"

op_result verify_mach() {
  if (the_program().buffer_kind != BUFFER_MACH) {
    report_error(REASON_WRONG_BUFFER, "LE BUFFER N EST PAS DE TYPE JEDEC");
    return OP_WRONG_BUFFER;
  }
  cmd_zi();
  report_title(STEP_VERIFY_MACH, "PROGRESSION DE LA VERIFICATION DU MACH");
  link_command("Zr");
  // The first differing byte is reported at once, while the rest of the
  // stream still arrives.
  const auto& map = the_program().fuse_map;
  const auto matches = [&map](int row, int column, std::uint8_t b) {
    if (map[row][column] == b) return true;
    report_error(REASON_MISMATCH, "Erreur de v\xE9" "rification");
    return false;
  };
  switch (receive_fuse_rows(matches)) {
    case STREAM_STOPPED:
      return OP_DEVICE_FAILED;
    case STREAM_SUM_DIFFERS:
      comm_error();
      return OP_CHECKSUM_ERROR;
    case STREAM_SUM_AGREES:
      break;
  }
  report_status(REASON_SUCCESS, "MACH VERIFIE");
  return OP_DONE;
}
