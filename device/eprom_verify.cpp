// Comparing the destination EPROM with the image, block by block.
#include <cstdio>

#include "buffer/prog_buffer.h"
#include "device/eprom_ops.h"
#include "device/eprom_size.h"
#include "device/transfer_checks.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"

namespace {

// Only the first differing address of a run is shown, in four hexadecimal
// digits after the message.
void report_mismatch(int address) {
  char text[32];
  std::snprintf(text, sizeof text, "Erreur v\xE9" "rification %04X", static_cast<unsigned>(address));
  report_error(REASON_MISMATCH, text);
}

}  // namespace

op_result verify_eprom() {
  bool mismatch = false;
  const eprom_size* size = ask_eprom_size();
  if (!size) return OP_BAD_REPLY;
  cmd_m0();
  report_title(STEP_VERIFY_EPROM, eprom_title("PROGRESSION VERIFICATION EPROM DESTINATION", *size).c_str());

  for (int k = 0; k < size->blocks; ++k) {
    report_progress(k * EPROM_BLOCK, size->bytes, EPROM_BLOCK);
    link_command("Yr");
    link_send_word(EPROM_BLOCK);
    std::uint16_t sum = 0;
    // The block is received to its end after a mismatch too, so that its
    // sum can still be checked; the bytes wait in the ring meanwhile.
    for (int i = 0; i < EPROM_BLOCK; ++i) {
      const std::uint8_t b = link_receive();
      const int address = k * EPROM_BLOCK + i;
      if (b != the_program().prog_buffer[address] && !mismatch) {
        report_mismatch(address);
        mismatch = true;
      }
      add_to_sum(sum, b);
    }
    const bool sum_agrees = sum_byte_agrees(sum);
    if (!sum_agrees || mismatch) {
      // The run ends with this block; its "OK" is still coming, and the
      // next command would take it for its echo.
      drop_acknowledgement();
      if (!sum_agrees) {
        comm_error();
        return OP_CHECKSUM_ERROR;
      }
      return OP_DEVICE_FAILED;
    }
    link_expect_ok();
  }

  report_status(REASON_SUCCESS, "EPROM DESTINATION VERIFIEE");
  return OP_DONE;
}
