// Programming the destination EPROM from the image, then verifying it.
#include "buffer/prog_buffer.h"
#include "device/eprom_ops.h"
#include "device/eprom_size.h"
#include "device/transfer_checks.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"
#include "platform/byte_path.h"

bool block_is_uniform(int k) {
  const std::uint8_t* block = the_program().prog_buffer + k * EPROM_BLOCK;
  for (int i = 1; i < EPROM_BLOCK; ++i) {
    if (block[i] != block[0]) return false;
  }
  return true;
}

namespace {

// A block of one value goes as that value alone.
void fill_block(int k) {
  link_command("Yo");
  link_send_word(EPROM_BLOCK);
  link_exchange(the_program().prog_buffer[k * EPROM_BLOCK]);
  link_expect_ok();
}

// Any other block goes byte by byte; false when the module's sum of what it
// received disagrees. Kept out of line, so that its loop lies with the byte
// path it calls for each byte, not with the operation's other steps.
[[gnu::noinline]] BYTE_PATH bool write_block(int k) {
  link_command("Yw");
  link_send_word(EPROM_BLOCK);
  std::uint16_t sum = 0;
  for (int i = 0; i < EPROM_BLOCK; ++i) {
    const std::uint8_t b = the_program().prog_buffer[k * EPROM_BLOCK + i];
    link_exchange(b);
    add_to_sum(sum, b);
  }
  return module_sum_agrees(sum);
}

}  // namespace

op_result write_eprom() {
  cmd_m0();
  const eprom_size* size = ask_eprom_size();
  if (!size) return OP_BAD_REPLY;
  report_title(STEP_PROGRAM_EPROM, eprom_title("PROGRESSION PROGRAMMATION EPROM DESTINATION", *size).c_str());

  for (int k = 0; k < size->blocks; ++k) {
    report_progress(k * EPROM_BLOCK, size->bytes, EPROM_BLOCK);
    if (block_is_uniform(k)) {
      fill_block(k);
    } else if (!write_block(k)) {
      comm_error();
      return OP_CHECKSUM_ERROR;
    }
  }
  return OP_DONE;
}

op_result program_eprom() {
  const op_result r = write_eprom();
  return r == OP_DONE ? verify_eprom() : r;
}
