// The module's programming of the MACH from the source EPROM, and its
// comparison of the two.
#include "device/mach_ops.h"
#include "device/transfer_checks.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"
#include "platform/clock.h"

op_result verify_mach_copy() {
  report_title(STEP_VERIFY_MACH_COPY, "PROGRESSION DE LA VERIFICATION DE LA RECOPIE MACH");
  cmd_zi();
  link_command("Zv");
  return receive_verdict("COPIE MACH VERIFIEE", REASON_COPY_MISMATCH, "ECHEC VERIFICATION RECOPIE MACH");
}

op_result copy_mach_from_eprom() {
  const op_result r = erase_mach();
  if (r != OP_DONE) return r;
  cmd_zi();
  report_title(STEP_COPY_MACH, "PROGRESSION DE LA RECOPIE MACH");
  link_command("Zc");
  // The module needs its time; an acknowledgement sent early waits in the
  // ring meanwhile.
  platform::pause_ms(COPY_WAIT_MS);
  link_expect_ok();
  return verify_mach_copy();
}
