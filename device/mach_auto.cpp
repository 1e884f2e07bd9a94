// Blank test, erase, programming, verification and protection in one run.
#include "device/mach_ops.h"
#include "link/module.h"
#include "link/op_sink.h"

namespace {

// A MACH found not blank is erased once before the usual programming, and
// verified once more before it is protected.
op_result erase_then_program() {
  report_title(STEP_ERASE_MACH, "PROGRESSION DE L EFFACEMENT DU MACH");
  cmd_z0();
  op_result r = blank_check_mach();
  if (r != OP_DONE) return r;
  r = program_mach();
  if (r != OP_DONE) return r;
  r = verify_mach();
  if (r != OP_DONE) return r;
  return protect_mach();
}

}  // namespace

op_result auto_mach() {
  op_result r = blank_check_mach();
  if (r == OP_DONE) {
    r = program_mach();
    if (r == OP_DONE) r = protect_mach();
    return r;
  }
  if (r == OP_DEVICE_FAILED) return erase_then_program();
  return r;
}
