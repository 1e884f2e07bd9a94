// Reading the source or the destination EPROM into the image.
#include "buffer/prog_buffer.h"
#include "device/eprom_ops.h"
#include "device/eprom_size.h"
#include "device/transfer_checks.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"

namespace {

// The module streams the whole device after one command; the image keeps
// what arrived even when the sum disagrees or the module falls silent.
op_result read_eprom(const char* command, op_step step, const char* title, const char* success) {
  const eprom_size* size = ask_eprom_size();
  if (!size) return OP_BAD_REPLY;
  cmd_m0();
  // The image is overwritten from here on: it is valid again only once the
  // whole device has come with an agreeing sum, so a time-out half-way
  // leaves an empty buffer, as a wrong sum does.
  the_program().buffer_kind = BUFFER_EMPTY;
  clear_prog_buffer();
  report_title(step, eprom_title(title, *size).c_str());
  link_command(command);
  link_send_word(size->bytes);

  the_program().buffer_checksum = 0;
  std::uint16_t sum = 0;
  for (int k = 0; k < size->blocks; ++k) {
    report_progress(k * EPROM_BLOCK, size->bytes, EPROM_BLOCK);
    for (int i = 0; i < EPROM_BLOCK; ++i) {
      const std::uint8_t b = link_receive();
      the_program().prog_buffer[k * EPROM_BLOCK + i] = b;
      add_to_sum(sum, b);
      add_to_sum(the_program().buffer_checksum, b);
    }
  }

  if (module_sum_agrees(sum)) {
    the_program().buffer_kind = BUFFER_EPROM;
    report_status(REASON_SUCCESS, success);
    return OP_DONE;
  }
  the_program().buffer_kind = BUFFER_EMPTY;
  comm_error();
  return OP_CHECKSUM_ERROR;
}

}  // namespace

op_result read_source_eprom() {
  return read_eprom("Xr", STEP_READ_SOURCE, "PROGRESSION DE LA LECTURE EPROM SOURCE", "EPROM SOURCE LUE");
}

op_result read_destination_eprom() {
  return read_eprom("Yr", STEP_READ_DESTINATION, "PROGRESSION DE LA LECTURE EPROM DESTINATION", "EPROM DESTINATION LUE");
}
