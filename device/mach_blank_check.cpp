// The module's blank test of the MACH.
#include "device/mach_ops.h"
#include "device/transfer_checks.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"

// OP_DEVICE_FAILED here means the MACH is not blank; erase_mach tries again on it but gives up on
// OP_BAD_REPLY.
op_result blank_check_mach() {
  cmd_zi();
  report_title(STEP_BLANK_MACH, "PROGRESSION BLANK TEST DU MACH");
  link_command("Zb");
  return receive_verdict("REUSSITE TEST VIRGINITE MACH", REASON_NOT_BLANK, "ECHEC TEST VIRGINITE MACH");
}
