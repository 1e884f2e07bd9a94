// Setting the MACH's read protection.
#include "device/mach_ops.h"
#include "link/link.h"
#include "link/op_sink.h"

op_result protect_mach() {
  link_command("Zp1");
  // A wrong acknowledgement is shown; the protection has no other check.
  link_expect_ok();
  report_status(REASON_SUCCESS, "REUSSITE PROTECTION MACH");
  return OP_DONE;
}
