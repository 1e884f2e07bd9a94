// Erasing the MACH: erase and blank-test, up to ERASE_ATTEMPTS times.
#include "device/mach_ops.h"
#include "link/module.h"
#include "link/op_sink.h"

op_result erase_mach() {
  for (int attempts = ERASE_ATTEMPTS; attempts > 0; --attempts) {
    cmd_zi();
    cmd_z0();
    const op_result r = blank_check_mach();
    if (r == OP_DONE) {
      report_status(REASON_SUCCESS, "MACH EFFACE");
      return OP_DONE;
    }
    if (r != OP_DEVICE_FAILED) return OP_BAD_REPLY;
  }
  report_error(REASON_ERASE_FAILED, "ECHEC EFFACEMENT MACH");
  return OP_DEVICE_FAILED;
}
