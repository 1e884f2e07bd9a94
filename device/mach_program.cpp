// Programming the MACH from the fuse map: erase, send the rows, verify.
#include "buffer/prog_buffer.h"
#include "device/fuse_stream.h"
#include "device/mach_ops.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"

op_result program_mach() {
  // Checked ahead of the erase, so a buffer of another kind leaves the MACH as it was.
  if (the_program().buffer_kind != BUFFER_MACH) {
    report_error(REASON_WRONG_BUFFER, "LE BUFFER N EST PAS DE TYPE JEDEC");
    return OP_WRONG_BUFFER;
  }
  // A bad reply during the erase also comes out as OP_DEVICE_FAILED.
  if (erase_mach() != OP_DONE) return OP_DEVICE_FAILED;
  cmd_zi();
  report_title(STEP_PROGRAM_MACH, "PROGRESSION PROGRAMMATION DU MACH");
  link_command("Zw");
  if (!send_fuse_rows()) {
    comm_error();
    return OP_CHECKSUM_ERROR;
  }
  return verify_mach();
}
