/*
 * Turns the end of a run into text or JSON and prints it. For one run, print_outcome takes the
 * words of a success from success_text and those of a failure from the outcome, and outcome_json
 * wraps either in an object. For several ports, each process prints its own outcome, and
 * print_gang then puts the captured texts together and picks the exit code. print_chip_list stands
 * apart and needs no run.
 */
#include "cli/qx3_output.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/file_bytes.h"
#include "cli/json_writer.h"
#include "cli/jedec_checks.h"
#include "cli/write_errors.h"
#include "device/eprom_size.h"
#include "platform/shown_text.h"

namespace {

// The mask keeps the text to four digits, which fit the buffer: 0x12345 gives "2345".
std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

const char* chip_name(const qx3_state& qx3) { return qx3.chip ? qx3.chip->name : "?"; }

std::string port_text(const qx3_state& qx3) {
  if (qx3.com == 0) return "";
  // com is 1 or 2 here; 0, no module found, has returned above and would index before the array.
  const boot::port_wiring& w = qx3.wired[static_cast<std::size_t>(qx3.com - 1)];
  if (w.line == boot::port_wiring::kind::SIM) return w.text.empty() ? "sim" : "sim:" + w.text;
  return w.text;
}

// Brings its own comma, so a sentence reads on unbroken when there is no checksum.
std::string checksum_text(const qx3_state& qx3) { return qx3.checksum ? ", checksum " + hex4(*qx3.checksum) : ""; }

std::string note_text(const qx3_state& qx3) { return qx3.note ? "; " + *qx3.note : ""; }

// Info shows one fact a line; the JSON message has them on one.
std::string success_text(const qx3_state& qx3, const char* separator = "\n") {
  // The image or map read is an output; every other file is an input.
  const bool reads = qx3.args.command == command_kind::READ || qx3.args.command == command_kind::MACH_READ;
  const std::string file = file_shown(qx3.args.file, reads);
  // Comes before the switch, whose sentences claim work that a dry run did not do. convert is let
  // through because it never reaches the module.
  if (qx3.args.dry_run && qx3.args.command != command_kind::CONVERT)
    return "dry run of " + qx3.args.name + ": the module answers on COM" + std::to_string(qx3.com) +
           (qx3.chip ? std::string(" with a ") + chip_name(qx3) : std::string()) + "; nothing was written" + note_text(qx3);
  const std::string bytes = std::to_string(qx3.bytes) + " bytes";
  switch (qx3.args.command) {
    case command_kind::INFO: {
      char version[32];
      // A version that was not read would show as 0.00.
      std::snprintf(version, sizeof version, "%.2f", qx3.version.value_or(0));
      return "port: COM" + std::to_string(qx3.com) + " (" + port_text(qx3) + ")" + separator + "version: " + version +
             separator + "eprom: " + chip_name(qx3);
    }
    case command_kind::READ:
      return std::string("read the ") + (qx3.args.source ? "source" : "destination") + " EPROM (" + chip_name(qx3) +
             ", " + bytes + checksum_text(qx3) + ") into " + file;
    case command_kind::BLANK: return std::string("the destination EPROM (") + chip_name(qx3) + ") is blank";
    case command_kind::PROGRAM:
      return std::string(qx3.args.no_verify ? "programmed (without verifying)" : "programmed and verified") +
             " the destination EPROM (" + chip_name(qx3) + ", " + bytes + checksum_text(qx3) + ") from " + file + note_text(qx3);
    case command_kind::VERIFY:
      return std::string("the destination EPROM (") + chip_name(qx3) + ", " + bytes + " compared" + checksum_text(qx3) +
             ") matches " + file + note_text(qx3);
    case command_kind::COPY:
      return std::string("copied the source EPROM onto the destination (") + chip_name(qx3) + ") and verified it";
    // The checksum must be set by now: for MACH commands run_on_module fills it from the fuse map,
    // when bytes is above 0, before the outcome is printed. The same holds for MACH_PROGRAM below.
    case command_kind::MACH_READ: return "read the MACH into " + file + " (fuse checksum " + hex4(*qx3.checksum) + ")";
    case command_kind::MACH_BLANK: return "the MACH is blank";
    case command_kind::MACH_ERASE: return "erased the MACH";
    case command_kind::MACH_PROTECT: return "set the MACH's read protection";
    case command_kind::MACH_PROGRAM:
      return "erased, programmed and verified the MACH from " + file + " (fuse checksum " + hex4(*qx3.checksum) + ")";
    case command_kind::MACH_VERIFY: return "the MACH matches " + file;
    case command_kind::MACH_COPY: return "copied the source EPROM onto the MACH and verified it";
    case command_kind::CONVERT:
      return "converted " + file + " into " + file_shown(qx3.args.output, true) + " (" + bytes + checksum_text(qx3) +
             ")";
    // qx3_main answers these itself and makes no outcome for them.
    case command_kind::LIST:
    case command_kind::VERSION:
    case command_kind::HELP: break;
  }
  return "";
}

// Each line of text as a terminal may show it: the file names and ports in
// it can send the terminal nothing.
std::string shown_lines(const std::string& text) {
  // Splitting first keeps the line breaks out of shown_text, so the facts of info stay on their
  // own lines.
  std::string shown;
  // The bound includes text.size() so that a last empty piece is seen: "a\n" gives "a", then an
  // empty piece at 2, and the newline is kept. At the last piece find returns npos, min makes it
  // the size, and start passes it to end the loop.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    if (start > 0) shown += '\n';
    shown += platform::shown_text(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  return shown;
}

// differing counts all differences, while first may list fewer of them.
std::string report_json(const verify_report& report) {
  std::string first = "[";
  for (const byte_difference& d : report.first) {
    // A size above 1 means an entry already follows the bracket.
    if (first.size() > 1) first += ',';
    first += json_object().integer("address", d.address).integer("found", d.found).integer("expected", d.expected).str();
  }
  first += "]";
  return json_object()
      .integer("differing", static_cast<std::int64_t>(report.differing))
      .raw("first", first)
      .integer("zeros_where_one", static_cast<std::int64_t>(report.zeros_where_one))
      .integer("ones_where_zero", static_cast<std::int64_t>(report.ones_where_zero))
      .boolean("probably_not_blank", report.probably_not_blank())
      .str();
}

// A process that runs for one port of several: its lines and its object
// name the port. What is refused before they start names none.
bool in_gang(const qx3_state& qx3) { return qx3.args.ports.size() > 1 && qx3.args.port; }

std::string command_name(const qx3_state& qx3) { return qx3.args.name.empty() ? "?" : qx3.args.name; }

// What the run did not learn is written as null, so the keys stay the same for every outcome; only
// report is added when there is one.
std::string outcome_json(const qx3_state& qx3, const qx3_outcome& outcome) {
  json_object o;
  o.text("command", command_name(qx3));
  if (qx3.com) {
    o.text("port", port_text(qx3)).integer("com", qx3.com);
  } else {
    // With several ports each object still names its own.
    if (in_gang(qx3)) o.text("port", *qx3.args.port); else o.null("port");
    o.null("com");
  }
  if (qx3.version) o.number("version", *qx3.version, 2); else o.null("version");
  if (qx3.chip) o.text("eprom", qx3.chip->name); else o.null("eprom");
  o.text("result", outcome.result);
  // The comma separator keeps the facts of info on one line within the message.
  o.text("message", outcome.exit_code == 0 ? success_text(qx3, ", ") : outcome.message);
  o.integer("bytes", static_cast<std::int64_t>(qx3.bytes));
  if (qx3.checksum) o.text("checksum", hex4(*qx3.checksum)); else o.null("checksum");
  o.number("duration", qx3.seconds, 3);
  if (qx3.report) o.raw("report", report_json(*qx3.report));
  o.integer("exit_code", outcome.exit_code);
  return o.str();
}

}  // namespace

// Returns the errno of a failed write to standard output, or 0. The caller says it and turns a
// success into exit 2, so the result must be flushed here, not left to the end of the process.
int print_outcome(const qx3_state& qx3, const qx3_outcome& outcome) {
  // An image written to standard output keeps it for its bytes alone.
  FILE* out = qx3.output.standard_output ? stderr : stdout;
  const std::string port = in_gang(qx3) ? *qx3.args.port + ": " : "";
  // --json goes before --quiet: the object is printed even when quiet.
  if (qx3.args.json) {
    std::fprintf(out, "%s\n", outcome_json(qx3, outcome).c_str());
  } else if (outcome.exit_code == 0 && !qx3.args.quiet) {
    std::fprintf(out, "%s%s\n", port.c_str(),
                 shown_lines(in_gang(qx3) ? success_text(qx3, ", ") : success_text(qx3)).c_str());
  } else if (qx3.report && !in_gang(qx3)) {
    // Reached by a failure or a quiet success. In a gang the report is left out, as its lines
    // would not name their port; the failure message below still sums up a mismatch.
    std::fputs(report_text(*qx3.report).c_str(), out);
  }
  const int flushed = flush_error(out);
  // A failed write to standard error cannot be told anywhere.
  const int error = out == stdout ? flushed : 0;
  // Failures go to standard error in each mode, even beside a JSON object or with --quiet.
  if (outcome.exit_code != 0) std::fprintf(stderr, "qx3: %s\n", platform::shown_text(port + outcome.message).c_str());
  return error;
}

// Takes the results in the order of the ports, so results[i] belongs to args.ports[i]. Returns the
// highest code of all.
int print_gang(const qx3_state& qx3, const std::vector<platform::child_result>& results) {
  int worst = EXIT_DONE;
  std::string objects;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const platform::child_result& r = results[i];
    // Follows the shell's custom: a process ended by signal 9 counts as 137, above the program's
    // own exit codes.
    const int code = r.signal ? 128 + r.signal : r.exit_code;
    worst = std::max(worst, code);
    std::string out = r.out;
    std::string err = r.err;
    if (r.signal)
      err += "qx3: " + platform::shown_text(qx3.args.ports[i]) + ": ended by signal " + std::to_string(r.signal) + "\n";
    // Each process ended its object with a newline; these are cut so that commas can join the
    // objects into one array.
    if (qx3.args.json) {
      while (!out.empty() && out.back() == '\n') out.pop_back();
      // A process that ended before its result still has its object.
      if (out.empty())
        out = json_object().text("command", command_name(qx3)).text("port", qx3.args.ports[i])
                  .text("result", "ended").integer("exit_code", code).str();
      objects += (objects.empty() ? "" : ",") + out;
    } else {
      std::fputs(out.c_str(), stdout);
    }
    std::fputs(err.c_str(), stderr);
  }
  // Printed only after the loop, when each port has added its object.
  if (qx3.args.json) std::printf("[%s]\n", objects.c_str());
  return worst;
}

// As text each chip is printed at once; for JSON the entries gather in chips and go out as one
// object at the end.
void print_chip_list(bool json) {
  std::string chips = "[";
  for (const eprom_size& size : known_eprom_sizes()) {
    if (json) {
      if (chips.size() > 1) chips += ',';
      chips += json_object().text("name", size.name).integer("bytes", size.bytes).str();
    } else {
      std::printf("%-6s %6u bytes\n", size.name, static_cast<unsigned>(size.bytes));
    }
  }
  if (json) {
    // The MACH comes last and is sized in fuses, so its entry has no bytes key. The comma in front
    // relies on an EPROM entry before it.
    chips += "," + json_object().text("name", "mach").integer("fuses", MACH_FUSES).str() + "]";
    std::printf("%s\n", json_object().text("command", "list").raw("chips", chips).integer("exit_code", 0).str().c_str());
  } else {
    std::printf("%-6s %6d fuses (MACH 130/131)\n", "mach", MACH_FUSES);
  }
}
