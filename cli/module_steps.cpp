#include "cli/module_steps.h"

#include <algorithm>
#include <vector>

#include "buffer/prog_buffer.h"
#include "cli/file_bytes.h"
#include "cli/image_files.h"
#include "cli/qx3_state.h"
#include "device/eprom_ops.h"
#include "device/eprom_size.h"
#include "device/mach_ops.h"

namespace {

// The chip the command works on is the one --expect names.
bool expected_chip(qx3_state& qx3, const char* name) {
  if (!qx3.args.expect || *qx3.args.expect == name) return true;
  qx3.wrong_chip = name;
  return false;
}

op_result ask_chip(qx3_state& qx3) {
  qx3.chip = ask_eprom_size();
  if (!qx3.chip) return OP_BAD_REPLY;
  return expected_chip(qx3, qx3.chip->name) ? OP_DONE : OP_DEVICE_FAILED;
}

void sum_image(program& prog, qx3_state& qx3) {
  sum_prog_buffer(qx3.chip->bytes);
  qx3.checksum = prog.buffer_checksum;
}

// The file's image into the programming buffer as the chip will hold it:
// 0xFF wherever the file gives nothing.
bool load_image(program& prog, qx3_state& qx3) {
  if (auto refusal = image_fits(qx3.image, qx3.chip->bytes, qx3.chip->name)) {
    qx3.refusal = file_shown(qx3.args.file, false) + ": " + *refusal;
    return false;
  }
  qx3.note = fill_past_chip(qx3.image, qx3.chip->bytes);
  clear_prog_buffer();
  std::copy_n(qx3.image.bytes.begin(), std::min<std::size_t>(qx3.image.bytes.size(), qx3.chip->bytes), prog.prog_buffer);
  prog.buffer_kind = BUFFER_EPROM;
  sum_image(prog, qx3);
  return true;
}

// The destination read back and compared where the file gives bytes; the
// report counts those alone.
op_result verify_given(program& prog, qx3_state& qx3) {
  const op_result r = read_destination_eprom();
  if (r != OP_DONE) return r;
  verify_report report = compare_given(prog.prog_buffer, qx3.image, qx3.chip->bytes);
  if (report.differing == 0) return OP_DONE;
  qx3.report = std::move(report);
  return OP_DEVICE_FAILED;
}

// --patch: the chip is read, and programmed only when every byte the file
// gives can be reached by clearing bits; where the file gives nothing the
// buffer keeps what the chip holds, so the checksum is the chip's after.
op_result patchable(program& prog, qx3_state& qx3) {
  const op_result r = read_destination_eprom();
  if (r != OP_DONE) return r;
  verify_report unreachable = unreachable_bytes(prog.prog_buffer, qx3.image, qx3.chip->bytes);
  if (unreachable.differing > 0) {
    qx3.unreachable = std::move(unreachable);
    return OP_DEVICE_FAILED;
  }
  for (std::size_t i = 0; i < qx3.chip->bytes; ++i)
    if (qx3.image.given(i)) prog.prog_buffer[i] = qx3.image.bytes[i];
  prog.buffer_kind = BUFFER_EPROM;
  sum_image(prog, qx3);
  return OP_DONE;
}

// What programming needs first: a blank chip, or with --patch one that the
// image can be reached from.
op_result before_programming(program& prog, qx3_state& qx3) {
  if (qx3.args.patch) return patchable(prog, qx3);
  if (qx3.args.no_blank_check) return OP_DONE;
  return blank_check_eprom();
}

op_result info_step(program&, qx3_state& qx3) { return ask_chip(qx3); }

op_result read_step(program& prog, qx3_state& qx3) {
  if (const op_result r = ask_chip(qx3); r != OP_DONE) return r;
  const op_result r = qx3.args.source ? read_source_eprom() : read_destination_eprom();
  if (r == OP_DONE) qx3.checksum = prog.buffer_checksum;
  return r;
}

op_result blank_step(program&, qx3_state& qx3) {
  const op_result r = ask_chip(qx3);
  return r == OP_DONE ? blank_check_eprom() : r;
}

op_result program_step(program& prog, qx3_state& qx3) {
  if (const op_result r = ask_chip(qx3); r != OP_DONE) return r;
  if (!load_image(prog, qx3)) return OP_WRONG_BUFFER;
  op_result r = before_programming(prog, qx3);
  if (r == OP_DONE) r = write_eprom();
  if (r != OP_DONE || qx3.args.no_verify) return r;
  return verify_given(prog, qx3);
}

op_result verify_step(program& prog, qx3_state& qx3) {
  if (const op_result r = ask_chip(qx3); r != OP_DONE) return r;
  if (!load_image(prog, qx3)) return OP_WRONG_BUFFER;
  const op_result r = verify_given(prog, qx3);
  // Once the chip came through, what counts is the bytes compared.
  if (r == OP_DONE || r == OP_DEVICE_FAILED) qx3.bytes = qx3.image.given_below(qx3.chip->bytes);
  return r;
}

op_result copy_step(program&, qx3_state& qx3) {
  op_result r = ask_chip(qx3);
  if (r != OP_DONE) return r;
  r = qx3.args.no_blank_check ? OP_DONE : blank_check_eprom();
  if (r == OP_DONE) r = copy_eprom();
  return r == OP_DONE ? verify_eprom_copy() : r;
}

// A MACH command works on the MACH: refused before anything is sent when
// --expect names an EPROM.
op_result on_the_mach(qx3_state& qx3) { return expected_chip(qx3, "mach") ? OP_DONE : OP_DEVICE_FAILED; }

template <op_result (*operation)()>
op_result mach_step(program&, qx3_state& qx3) {
  const op_result r = on_the_mach(qx3);
  return r == OP_DONE ? operation() : r;
}

// A read-protected MACH gives every fuse as 0: the map read says nothing of
// the design, so it is a refusal, not a file.
op_result mach_read_step(program& prog, qx3_state& qx3) {
  const op_result r = mach_step<read_mach>(prog, qx3);
  if (r != OP_DONE) return r;
  for (int row = 0; row < FUSE_ROWS; ++row)
    for (int column = 0; column < FUSE_COLUMNS; ++column)
      if (prog.fuse_map[row][column] != 0) return OP_DONE;
  qx3.read_protected = true;
  return OP_DEVICE_FAILED;
}

}  // namespace

op_result dry_run_step(program& prog, qx3_state& qx3) {
  if (is_mach_command(qx3.args.command)) return on_the_mach(qx3);
  const op_result r = ask_chip(qx3);
  if (r != OP_DONE) return r;
  const bool image = qx3.args.command == command_kind::PROGRAM || qx3.args.command == command_kind::VERIFY;
  return image && !load_image(prog, qx3) ? OP_WRONG_BUFFER : OP_DONE;
}

module_step step_of(command_kind command) {
  switch (command) {
    case command_kind::INFO: return info_step;
    case command_kind::READ: return read_step;
    case command_kind::BLANK: return blank_step;
    case command_kind::PROGRAM: return program_step;
    case command_kind::VERIFY: return verify_step;
    case command_kind::COPY: return copy_step;
    case command_kind::MACH_READ: return mach_read_step;
    case command_kind::MACH_BLANK: return mach_step<blank_check_mach>;
    case command_kind::MACH_ERASE: return mach_step<erase_mach>;
    case command_kind::MACH_PROTECT: return mach_step<protect_mach>;
    case command_kind::MACH_PROGRAM: return mach_step<program_mach>;
    case command_kind::MACH_VERIFY: return mach_step<verify_mach>;
    case command_kind::MACH_COPY: return mach_step<copy_mach_from_eprom>;
    default: return nullptr;
  }
}
