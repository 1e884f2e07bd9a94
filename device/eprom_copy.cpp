// The module's copy of the source EPROM onto the destination, and its
// comparison of the two.
#include "device/eprom_ops.h"
#include "device/eprom_size.h"
#include "device/transfer_checks.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"

op_result copy_eprom() {
  const eprom_size* size = ask_eprom_size();
  if (!size) return OP_BAD_REPLY;
  cmd_m0();
  // The title names the device, so the size has to be known first.
  report_title(STEP_COPY_EPROM, eprom_title("PROGRESSION RECOPIE EPROM SOURCE SUR EPROM DESTINATION", *size).c_str());
  for (int k = 0; k < size->blocks; ++k) {
    report_progress(k * EPROM_BLOCK, size->bytes, EPROM_BLOCK);
    // Each round sends the same command and length with no address, so the module itself keeps the
    // position from block to block. A 2764 takes 32 rounds of 256 bytes.
    link_command("Yc");
    link_send_word(EPROM_BLOCK);
    link_expect_ok();
  }
  report_status(REASON_SUCCESS, "EPROM SOURCE RECOPIEE SUR DESTINATION");
  return OP_DONE;
}

op_result verify_eprom_copy() {
  report_title(STEP_VERIFY_EPROM_COPY, "PROGRESSION DE LA VERIFICATION DE LA RECOPIE EPROM");
  const eprom_size* size = ask_eprom_size();
  if (!size) return OP_BAD_REPLY;
  // One command covers the whole device, unlike the copy, so no progress is reported before the
  // verdict.
  link_command("Yv");
  link_send_word(size->bytes);
  return receive_verdict("VERIFICATION RECOPIE EPROM OK", REASON_COPY_MISMATCH, "ECHEC VERIFICATION RECOPIE EPROM");
}
