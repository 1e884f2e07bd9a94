#include "cli/qx3_main.h"

#include <cstdio>
#include <cstring>

#include "boot/boot.h"
#include "boot/port_report.h"
#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "cli/cli_sink.h"
#include "cli/failure_text.h"
#include "cli/file_bytes.h"
#include "cli/image_files.h"
#include "cli/jedec_checks.h"
#include "cli/jedec_input.h"
#include "cli/line_silence.h"
#include "cli/module_steps.h"
#include "cli/port_reasons.h"
#include "cli/progress_display.h"
#include "cli/qx3_output.h"
#include "cli/qx3_state.h"
#include "cli/write_errors.h"
#include "device/eprom_size.h"
#include "device/run_operation.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"
#include "platform/child_processes.h"
#include "platform/clock.h"
#include "platform/message_language.h"
#include "platform/path_kind.h"
#include "platform/shown_text.h"
#include "platform/standard_streams.h"
#include "platform/trace.h"

namespace {

qx3_outcome failed(int code, const char* result, std::string message) { return {code, result, std::move(message)}; }

qx3_outcome file_refused(std::string message) { return failed(EXIT_USAGE, "file_error", std::move(message)); }

bool is_mach_command(const qx3_state& qx3) { return is_mach_command(qx3.args.command); }

// The first addresses of a report as "0x0100 (00 -> FF), ...".
std::string first_addresses(const verify_report& report) {
  std::string text;
  for (const byte_difference& d : report.first) {
    char one[40];
    std::snprintf(one, sizeof one, "%s0x%04X (%02X -> %02X)", text.empty() ? "" : ", ", d.address, d.found, d.expected);
    text += one;
  }
  return report.differing > report.first.size() ? text + ", ..." : text;
}

// The device said no, as the reasons of its reports tell: an erase that
// never left the MACH blank, another chip than --expect names, a chip the
// image cannot be patched onto, a blank test that failed, a copy that
// differs from its source, or contents that differ from the file.
qx3_outcome device_refusal(const qx3_state& qx3) {
  const bool mach = is_mach_command(qx3);
  const command_kind command = qx3.args.command;
  if (qx3.read_protected)
    return failed(EXIT_DEVICE_SAID_NO, "read_protected",
                  "the MACH is read-protected: its fuses read as 0; nothing written to " + qx3.args.file);
  if (qx3.reported_error(REASON_ERASE_FAILED))
    return failed(EXIT_DEVICE_SAID_NO, "erase_failed", "the MACH is still not blank after three erases");
  if (qx3.wrong_chip) {
    const std::string named = "the " + *qx3.args.expect + " that --expect names";
    return failed(EXIT_DEVICE_SAID_NO, "wrong_chip",
                  mach ? "the MACH commands work on the MACH, not " + named
                       : std::string("the module reports a ") + qx3.wrong_chip + ", not " + named);
  }
  if (qx3.unreachable)
    return failed(EXIT_DEVICE_SAID_NO, "cannot_patch",
                  std::to_string(qx3.unreachable->differing) + " byte(s) of " + file_shown(qx3.args.file, false) +
                      " need a 0 bit of the chip made 1, which programming cannot do: " +
                      first_addresses(*qx3.unreachable) + "; nothing was written");
  if (qx3.last_status == REASON_NOT_BLANK) {
    if (mach) return failed(EXIT_DEVICE_SAID_NO, "not_blank", "the MACH is not blank");
    if (command == command_kind::BLANK)
      return failed(EXIT_DEVICE_SAID_NO, "not_blank", "the destination EPROM is not blank");
    return failed(EXIT_DEVICE_SAID_NO, "not_blank",
                  "the destination EPROM is not blank; nothing was written (--patch programs over what it holds "
                  "when clearing bits reaches the image, --no-blank-check skips the test)");
  }
  if (qx3.last_status == REASON_COPY_MISMATCH)
    return failed(EXIT_DEVICE_SAID_NO, "mismatch",
                  mach ? "the MACH differs from the source EPROM after the copy"
                       : "the destination EPROM differs from the source after the copy");
  std::string message =
      std::string(mach ? "the MACH" : "the destination EPROM") + " differs from " + file_shown(qx3.args.file, false);
  if (qx3.report) message += ": " + report_summary(*qx3.report);
  return failed(EXIT_DEVICE_SAID_NO, "mismatch", message);
}

// The files a command reads are read and checked before the module is
// looked for, so a bad file costs no search.
std::optional<std::string> read_inputs(qx3_state& qx3) {
  switch (qx3.args.command) {
    case command_kind::PROGRAM:
    case command_kind::VERIFY: return read_image_input(qx3.args.file, qx3.args.format, qx3.image);
    case command_kind::MACH_PROGRAM:
    case command_kind::MACH_VERIFY: return load_jedec_input(qx3.args.file, qx3.args.format);
    // convert reads nothing but JEDEC: standard input needs no --format.
    case command_kind::CONVERT:
      return load_jedec_input(qx3.args.file, qx3.args.file == "-" ? std::optional(image_format::TEXT) : std::nullopt);
    default: return std::nullopt;
  }
}

// The file a command writes, refused when its format cannot be written
// there: for convert and read --format names the image's, for mach read it
// can only be JEDEC.
std::optional<std::string> output_path(const qx3_state& qx3, std::string& path) {
  switch (qx3.args.command) {
    case command_kind::READ: path = qx3.args.file; break;
    case command_kind::CONVERT: path = qx3.args.output; break;
    case command_kind::MACH_READ:
      path = qx3.args.file;
      if (output_format(path, qx3.args.format) != image_format::TEXT && (qx3.args.format || path != "-"))
        return file_shown(path, true) + ": mach read writes a JEDEC file (name it .jed, or give --format jedec)";
      return std::nullopt;
    default: return std::nullopt;
  }
  if (output_format(path, qx3.args.format) == image_format::TEXT) return file_shown(path, true) + ": an EPROM image is not written as a JEDEC file";
  return std::nullopt;
}

// The output is opened before the module is looked for: a missing folder,
// a read-only file system or a directory costs no transfer.
std::optional<std::string> open_outputs(qx3_state& qx3) {
  std::string path;
  if (auto refusal = output_path(qx3, path)) return refusal;
  if (path.empty()) return std::nullopt;
  return open_output(path, qx3.output);
}

// The image bytes into the output opened for them, in its format.
qx3_outcome write_image_output(const program& prog, qx3_state& qx3, std::size_t size) {
  const image_format format = output_format(qx3.output.path, qx3.args.format);
  if (auto refusal = finish_output(qx3.output, image_text(format, qx3.output.path, prog.prog_buffer, size)))
    return file_refused(*refusal);
  return {};
}

qx3_outcome convert(program& prog, qx3_state& qx3) {
  fuse_map_to_image(qx3.args.protect);
  qx3.bytes = PROG_BUFFER_SIZE;
  qx3.checksum = prog.buffer_checksum;
  return write_image_output(prog, qx3, PROG_BUFFER_SIZE);
}

// How the operation ended, from its result and what it reported.
qx3_outcome judge(const qx3_state& qx3, op_result r) {
  if (qx3.refusal) return file_refused(*qx3.refusal);
  if (qx3.reported_error(REASON_COMMUNICATION) || r == OP_BAD_REPLY || r == OP_CHECKSUM_ERROR)
    return failed(EXIT_COMMUNICATION, "communication_error", wrong_reply_text(qx3));
  if (r == OP_DEVICE_FAILED) return device_refusal(qx3);
  if (r != OP_DONE) return failed(EXIT_USAGE, "usage_error", "the buffer does not hold what the operation needs");
  return {};
}

// The fuse map as a JEDEC file; a file this short is written without a bar.
bool write_fuse_map(int handle) { return write_jedec_handle(handle, {}); }

// The files a command writes, once the module has given their content.
qx3_outcome write_outputs(const program& prog, qx3_state& qx3) {
  if (qx3.args.command == command_kind::READ) return write_image_output(prog, qx3, qx3.chip->bytes);
  if (qx3.args.command == command_kind::MACH_READ) {
    if (auto refusal = finish_output_with(qx3.output, write_fuse_map)) return file_refused(*refusal);
  }
  return {};
}

// A --port device that could not be opened ends the run at once: there is
// nothing to search on. A plain file or a folder is a mistake in the
// command line.
std::optional<qx3_outcome> refused_port(const qx3_state& qx3) {
  const boot::port_wiring& wiring = qx3.wired[0];
  if (!qx3.args.port || wiring.line != boot::port_wiring::kind::TTY) return std::nullopt;
  switch (platform::kind_of_path(wiring.text)) {
    case platform::path_kind::REGULAR_FILE:
      return file_refused("--port " + wiring.text + ": a regular file, not a serial device");
    case platform::path_kind::FOLDER:
      return file_refused("--port " + wiring.text + ": a directory, not a serial device");
    case platform::path_kind::OTHER: break;
  }
  const std::optional<platform::tty_refusal> refused = boot::noted_refusal(1);
  if (!refused || *refused == platform::tty_refusal::NONE) return std::nullopt;
  return failed(EXIT_NO_MODULE, "no_module", "no module found: " + port_reason(1, wiring, *refused));
}

qx3_outcome run_on_module(program& prog, qx3_state& qx3, qx3_starter start) {
  if (auto refusal = start(qx3.args.port, qx3.wired)) return failed(EXIT_USAGE, "usage_error", *refusal);
  if (auto refusal = refused_port(qx3)) return *refusal;
  wait_for_silent_lines(qx3.wired, qx3.args.quiet);
  // The trace takes standard error whole: no progress bar beside it.
  if (qx3.args.verbose) platform::trace_to_standard_error();
  progress_enable(qx3.progress, platform::standard_error_is_terminal() && !qx3.args.quiet && !qx3.args.verbose);
  qx3.com = find_module();
  if (qx3.com == 0) {
    // What each port was wired to and why it gave nothing, when the ports
    // were wired from the settings.
    const std::string why = port_reasons_line(qx3.wired);
    if (!why.empty()) return failed(EXIT_NO_MODULE, "no_module", "no module found: " + why);
    return failed(EXIT_NO_MODULE, "no_module",
                  qx3.args.port ? "no module answers on " + *qx3.args.port : "no module answers on COM1 or COM2");
  }
  try {
    qx3.version = query_version();
    const module_step step = qx3.args.dry_run ? dry_run_step : step_of(qx3.args.command);
    const op_result r = run_device_operation([&] { return step(prog, qx3); });
    qx3_outcome outcome = judge(qx3, r);
    if (outcome.exit_code != EXIT_DONE) return outcome;
  } catch (const link_timeout&) {
    return failed(EXIT_COMMUNICATION, "communication_error", silence_text(qx3));
  }
  if (qx3.args.dry_run) return {};
  if (qx3.bytes > 0 && is_mach_command(qx3)) qx3.checksum = fuse_map_checksum();
  return write_outputs(prog, qx3);
}

// A run on the module, its reports going to qx3's sink. The port the
// module answered on is given back after, so that a next run in the same
// process looks for the module afresh.
qx3_outcome run_reported(program& prog, qx3_state& qx3, qx3_starter start) {
  cli_sink sink(qx3);
  prog.sink = &sink;
  qx3_outcome outcome = run_on_module(prog, qx3, start);
  prog.sink = nullptr;
  prog.link_port.reset();
  return outcome;
}

// A write to standard output that failed (error, an errno) is said, and a
// run that had succeeded ends with exit 2: a script must not take a line
// it never got for a success.
int with_output_error(int error, int code) {
  if (error == 0) return code;
  std::clearerr(stdout);
  std::fprintf(stderr, "qx3: standard output: cannot be written (%s)\n", std::strerror(error));
  return code == EXIT_DONE ? EXIT_USAGE : code;
}

// What was printed on standard output reached it, or the failure is said.
int with_standard_output_written(int code) { return with_output_error(flush_error(stdout), code); }

// The end of a run, once its outcome is known: an output the run did not
// finish keeps its old file, the result is printed, and a trace that could
// not be written to its end says so. Returns the exit code.
int finish(qx3_state& qx3, const qx3_outcome& outcome, platform::micros began) {
  drop_output(qx3.output);
  qx3.seconds = static_cast<double>(platform::now_us() - began) / 1e6;
  progress_end(qx3.progress);
  const int code = with_output_error(print_outcome(qx3, outcome), outcome.exit_code);
  // -v traces onto standard error, where a failed write cannot be told.
  if (qx3.args.verbose) {
    platform::close_trace();
  } else if (platform::trace_incomplete()) {
    std::fprintf(stderr, "qx3: ORMEK_TRACE: a write to \"%s\" failed, the trace is incomplete\n",
                 platform::shown_text(platform::trace_path()).c_str());
    if (code == EXIT_DONE) return EXIT_USAGE;
  }
  return code;
}

// One process per port, all at once, each on the input checked here; their
// results in the order of the ports. They share the one trace file, each
// line naming its port.
int run_gang(program& prog, qx3_state& qx3, qx3_starter start, platform::micros began) {
  if (auto refusal = boot::empty_shared_trace()) return finish(qx3, failed(EXIT_USAGE, "usage_error", *refusal), began);
  const std::vector<std::string> ports = qx3.args.ports;
  const std::vector<platform::child_result> results = platform::run_in_children(ports.size(), [&](std::size_t i) {
    qx3.args.port = ports[i];
    platform::share_trace(ports[i]);
    return finish(qx3, run_reported(prog, qx3, start), began);
  });
  return with_standard_output_written(print_gang(qx3, results));
}

// The files first, so that a bad one costs no search; then the module, on
// every port at once when several are given.
int run_command(program& prog, qx3_state& qx3, qx3_starter start, platform::micros began) {
  if (auto refusal = read_inputs(qx3)) return finish(qx3, file_refused(*refusal), began);
  if (auto refusal = open_outputs(qx3)) return finish(qx3, file_refused(*refusal), began);
  if (qx3.args.command == command_kind::CONVERT) return finish(qx3, convert(prog, qx3), began);
  if (qx3.args.ports.size() > 1) return run_gang(prog, qx3, start, began);
  return finish(qx3, run_reported(prog, qx3, start), began);
}

}  // namespace

int qx3_main(int argc, const char* const* argv, qx3_starter start) {
  // The settings and the simulated module word their refusals in English.
  platform::speak_english(true);
  qx3_state qx3;
  const platform::micros began = platform::now_us();
  if (auto error = parse_arguments(argc - 1, argv + 1, qx3.args))
    return finish(qx3, failed(EXIT_USAGE, "usage_error", *error + " (qx3 --help lists the commands)"), began);
  switch (qx3.args.command) {
    case command_kind::HELP: std::fputs(USAGE_TEXT, stdout); break;
    case command_kind::VERSION: std::printf("qx3 %s\n", QX3_VERSION); break;
    case command_kind::LIST: print_chip_list(qx3.args.json); break;
    default: return run_command(the_program(), qx3, start, began);
  }
  return with_standard_output_written(EXIT_DONE);
}
