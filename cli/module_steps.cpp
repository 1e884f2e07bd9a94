#include "cli/module_steps.h"

#include <algorithm>
#include <vector>

#include "buffer/prog_buffer.h"
#include "cli/image_files.h"
#include "cli/qx3_state.h"
#include "device/eprom_ops.h"
#include "device/eprom_size.h"
#include "device/mach_ops.h"

namespace {

constexpr std::size_t FUSE_BYTES = FUSE_ROWS * FUSE_COLUMNS;

bool ask_chip(qx3_state& qx3) {
  qx3.chip = ask_eprom_size();
  if (qx3.chip) qx3.bytes = qx3.chip->bytes;
  return qx3.chip != nullptr;
}

// The file's image into the programming buffer as the chip will hold it:
// 0xFF wherever the file gives nothing.
bool load_image(qx3_state& qx3) {
  if (auto refusal = image_fits(qx3.image, qx3.chip->bytes, qx3.chip->name)) {
    qx3.refusal = qx3.args.file + ": " + *refusal;
    return false;
  }
  clear_prog_buffer();
  std::copy(qx3.image.bytes.begin(), qx3.image.bytes.end(), the_program().prog_buffer);
  the_program().buffer_kind = BUFFER_EPROM;
  sum_prog_buffer(qx3.chip->bytes);
  qx3.checksum = the_program().buffer_checksum;
  return true;
}

// The module names only the first differing address; the whole chip read
// back tells how many bytes differ and which way their bits went.
op_result with_report(qx3_state& qx3, op_result r) {
  if (r != OP_DEVICE_FAILED || qx3.reported_error(REASON_COMMUNICATION)) return r;
  const std::vector<std::uint8_t> expected(the_program().prog_buffer, the_program().prog_buffer + qx3.chip->bytes);
  if (read_destination_eprom() != OP_DONE) return r;
  qx3.report = compare_chip(the_program().prog_buffer, expected.data(), qx3.chip->bytes);
  return r;
}

op_result info_step(qx3_state& qx3) {
  const bool known = ask_chip(qx3);
  qx3.bytes = 0;
  return known ? OP_DONE : OP_BAD_REPLY;
}

op_result read_step(qx3_state& qx3) {
  if (!ask_chip(qx3)) return OP_BAD_REPLY;
  const op_result r = qx3.args.source ? read_source_eprom() : read_destination_eprom();
  if (r == OP_DONE) qx3.checksum = the_program().buffer_checksum;
  return r;
}

op_result blank_step(qx3_state& qx3) { return ask_chip(qx3) ? blank_check_eprom() : OP_BAD_REPLY; }

op_result program_step(qx3_state& qx3) {
  if (!ask_chip(qx3)) return OP_BAD_REPLY;
  if (!load_image(qx3)) return OP_WRONG_BUFFER;
  return with_report(qx3, program_eprom());
}

op_result verify_step(qx3_state& qx3) {
  if (!ask_chip(qx3)) return OP_BAD_REPLY;
  if (!load_image(qx3)) return OP_WRONG_BUFFER;
  return with_report(qx3, verify_eprom());
}

op_result copy_step(qx3_state& qx3) {
  if (!ask_chip(qx3)) return OP_BAD_REPLY;
  const op_result r = copy_eprom();
  return r == OP_DONE ? verify_eprom_copy() : r;
}

template <op_result (*operation)(), bool transfers_map>
op_result mach_step(qx3_state& qx3) {
  if (transfers_map) qx3.bytes = FUSE_BYTES;
  return operation();
}

}  // namespace

module_step step_of(command_kind command) {
  switch (command) {
    case command_kind::INFO: return info_step;
    case command_kind::READ: return read_step;
    case command_kind::BLANK: return blank_step;
    case command_kind::PROGRAM: return program_step;
    case command_kind::VERIFY: return verify_step;
    case command_kind::COPY: return copy_step;
    case command_kind::MACH_READ: return mach_step<read_mach, true>;
    case command_kind::MACH_BLANK: return mach_step<blank_check_mach, false>;
    case command_kind::MACH_ERASE: return mach_step<erase_mach, false>;
    case command_kind::MACH_PROTECT: return mach_step<protect_mach, false>;
    case command_kind::MACH_PROGRAM: return mach_step<program_mach, true>;
    case command_kind::MACH_VERIFY: return mach_step<verify_mach, true>;
    default: return nullptr;
  }
}
