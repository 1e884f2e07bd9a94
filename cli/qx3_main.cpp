#include "cli/qx3_main.h"

#include <cstdio>

#include "boot/port_report.h"
#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "cli/cli_sink.h"
#include "cli/file_bytes.h"
#include "cli/image_files.h"
#include "cli/jedec_checks.h"
#include "cli/jedec_input.h"
#include "cli/module_steps.h"
#include "cli/progress_display.h"
#include "cli/qx3_output.h"
#include "cli/qx3_state.h"
#include "device/eprom_size.h"
#include "device/run_operation.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"
#include "platform/clock.h"
#include "platform/shown_text.h"
#include "platform/standard_streams.h"
#include "platform/trace.h"

namespace {

qx3_outcome failed(int code, const char* result, std::string message) { return {code, result, std::move(message)}; }

qx3_outcome file_refused(std::string message) { return failed(EXIT_USAGE, "file_error", std::move(message)); }

bool is_mach_command(const qx3_state& qx3) {
  switch (qx3.args.command) {
    case command_kind::MACH_READ:
    case command_kind::MACH_BLANK:
    case command_kind::MACH_ERASE:
    case command_kind::MACH_PROTECT:
    case command_kind::MACH_PROGRAM:
    case command_kind::MACH_VERIFY: return true;
    default: return false;
  }
}

// The device said no, as the reasons of its reports tell: an erase that
// never left the MACH blank, a blank test that failed, a copy that differs
// from its source, or contents that differ from the file.
qx3_outcome device_refusal(const qx3_state& qx3) {
  const bool mach = is_mach_command(qx3);
  if (qx3.reported_error(REASON_ERASE_FAILED))
    return failed(EXIT_DEVICE_SAID_NO, "erase_failed", "the MACH is still not blank after three erases");
  if (qx3.last_status == REASON_NOT_BLANK)
    return failed(EXIT_DEVICE_SAID_NO, "not_blank",
                  mach ? "the MACH is not blank" : "the destination EPROM is not blank");
  if (qx3.last_status == REASON_COPY_MISMATCH)
    return failed(EXIT_DEVICE_SAID_NO, "mismatch", "the destination EPROM differs from the source after the copy");
  std::string message = std::string(mach ? "the MACH" : "the destination EPROM") + " differs from " + qx3.args.file;
  if (qx3.report) message += ": " + report_summary(*qx3.report);
  return failed(EXIT_DEVICE_SAID_NO, "mismatch", message);
}

// The files a command reads are read and checked before the module is
// looked for, so a bad file costs no search.
std::optional<std::string> read_inputs(qx3_state& qx3) {
  switch (qx3.args.command) {
    case command_kind::PROGRAM:
    case command_kind::VERIFY: return read_image_file_any(qx3.args.file, qx3.image);
    case command_kind::MACH_PROGRAM:
    case command_kind::MACH_VERIFY:
    case command_kind::CONVERT: return load_jedec_input(qx3.args.file);
    default: return std::nullopt;
  }
}

qx3_outcome convert(qx3_state& qx3) {
  fuse_map_to_image(qx3.args.protect);
  qx3.bytes = PROG_BUFFER_SIZE;
  qx3.checksum = the_program().buffer_checksum;
  if (!write_image_file_as(qx3.args.output, the_program().prog_buffer, PROG_BUFFER_SIZE))
    return file_refused(qx3.args.output + ": cannot be written");
  return {};
}

// How the operation ended, from its result and what it reported.
qx3_outcome judge(const qx3_state& qx3, op_result r) {
  if (qx3.refusal) return file_refused(*qx3.refusal);
  if (qx3.reported_error(REASON_COMMUNICATION) || r == OP_BAD_REPLY || r == OP_CHECKSUM_ERROR)
    return failed(EXIT_COMMUNICATION, "communication_error",
                  "communication error: the module's reply or checksum was wrong");
  if (r == OP_DEVICE_FAILED) return device_refusal(qx3);
  if (r != OP_DONE) return failed(EXIT_USAGE, "usage_error", "the buffer does not hold what the operation needs");
  return {};
}

// The fuse map as a JEDEC file; a file this short is written without a bar.
bool write_fuse_map(int handle) { return write_jedec_handle(handle, {}); }

// The files a command writes, once the module has given their content.
qx3_outcome write_outputs(const qx3_state& qx3) {
  const std::string& path = qx3.args.file;
  if (qx3.args.command == command_kind::READ && !write_image_file_as(path, the_program().prog_buffer, qx3.chip->bytes))
    return file_refused(path + ": cannot be written");
  if (qx3.args.command == command_kind::MACH_READ && !write_file_with(path, write_fuse_map))
    return file_refused(path + ": cannot be written");
  return {};
}

qx3_outcome run_on_module(qx3_state& qx3, qx3_starter start) {
  if (auto refusal = start(qx3.args.port, qx3.wired)) return failed(EXIT_USAGE, "usage_error", *refusal);
  progress_enable(platform::standard_error_is_terminal() && !qx3.args.quiet);
  qx3.com = find_module();
  if (qx3.com == 0) {
    // What each port was wired to and why it gave nothing, when the ports
    // were wired from the settings.
    const std::string why = boot::port_reports_line();
    if (!why.empty()) return failed(EXIT_NO_MODULE, "no_module", "no module found: " + why);
    return failed(EXIT_NO_MODULE, "no_module",
                  qx3.args.port ? "no module answers on " + *qx3.args.port : "no module answers on COM1 or COM2");
  }
  try {
    qx3.version = query_version();
    const module_step step = step_of(qx3.args.command);
    const op_result r = run_device_operation([&] { return step(qx3); });
    qx3_outcome outcome = judge(qx3, r);
    if (outcome.exit_code != EXIT_DONE) return outcome;
  } catch (const link_timeout&) {
    return failed(EXIT_COMMUNICATION, "communication_error", "communication error: the module stopped answering");
  }
  if (qx3.bytes > 0 && is_mach_command(qx3)) qx3.checksum = fuse_map_checksum();
  return write_outputs(qx3);
}

qx3_outcome run_command(qx3_state& qx3, qx3_starter start) {
  if (auto refusal = read_inputs(qx3)) return file_refused(*refusal);
  if (qx3.args.command == command_kind::CONVERT) return convert(qx3);
  return run_on_module(qx3, start);
}

}  // namespace

int qx3_main(int argc, const char* const* argv, qx3_starter start) {
  qx3_state qx3;
  const platform::micros began = platform::now_us();
  qx3_outcome outcome;
  if (auto error = parse_arguments(argc - 1, argv + 1, qx3.args)) {
    outcome = failed(EXIT_USAGE, "usage_error", *error + " (qx3 --help lists the commands)");
  } else if (qx3.args.command == command_kind::HELP) {
    std::fputs(USAGE_TEXT, stdout);
    return EXIT_DONE;
  } else {
    cli_sink sink(qx3);
    the_program().sink = &sink;
    outcome = run_command(qx3, start);
    the_program().sink = nullptr;
    // The port the module answered on is given back, so that a next run in
    // the same process looks for the module afresh.
    the_program().link_port.reset();
  }
  qx3.seconds = static_cast<double>(platform::now_us() - began) / 1e6;
  progress_end();
  print_outcome(qx3, outcome);
  if (platform::trace_incomplete()) {
    std::fprintf(stderr, "qx3: ORMEK_TRACE: a write to \"%s\" failed, the trace is incomplete\n",
                 platform::shown_text(platform::trace_path()).c_str());
    if (outcome.exit_code == EXIT_DONE) return EXIT_USAGE;
  }
  return outcome.exit_code;
}
