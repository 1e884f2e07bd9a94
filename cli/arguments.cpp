/*
 * Turns the arguments after the program's name into one filled structure, or into a one-line
 * refusal. A single pass over argv sets the option fields and gathers everything else as words;
 * the words are then matched against a table of command forms, and the matching row gives the
 * command kind and the places of the file names. Checks that depend on the command come last,
 * because an option may stand before the command it belongs to. An empty optional means success;
 * after a refusal the structure may be partly filled.
 */
#include "cli/arguments.h"

#include <string_view>
#include <vector>

// Written out by hand, not built from FORMS: a changed command or option has to be changed here as
// well.
const char* const USAGE_TEXT =
    "usage: qx3 [--port PATH | --port sim[:OPTIONS]]... [--json] [--quiet] [OPTIONS] COMMAND [ARGS]\n"
    "\n"
    "  info                     find the module; print port, version, EPROM type\n"
    "  read source|dest FILE    read an EPROM into FILE\n"
    "  blank                    blank test of the destination EPROM\n"
    "  program FILE             blank test, program the destination EPROM from FILE,\n"
    "                           then verify\n"
    "  verify FILE              compare the destination EPROM with FILE\n"
    "  copy                     blank test, copy the source EPROM to the destination,\n"
    "                           then verify\n"
    "  mach read FILE           read the MACH into FILE (JEDEC)\n"
    "  mach blank | mach erase | mach protect\n"
    "  mach program FILE        erase, program from FILE (JEDEC), verify\n"
    "  mach verify FILE\n"
    "  mach copy                erase, program the MACH from the source EPROM, verify\n"
    "  convert [--protect] IN.jed OUT   the JEDEC-to-EPROM conversion, without a module\n"
    "  list                     the chips and their sizes\n"
    "\n"
    "Options:\n"
    "  --format hex|srec|bin|jedec  the file's format, in place of its extension\n"
    "  --patch                  program: over what the chip holds, when every byte\n"
    "                           can be reached by clearing bits (no blank test)\n"
    "  --no-blank-check         program, copy: no blank test first\n"
    "  --no-verify              program: no verification after\n"
    "  --dry-run, -n            check the files, find the module, read its type;\n"
    "                           write nothing\n"
    "  --expect 2764|27128|27256|mach  refuse (exit 1) when the module reports\n"
    "                           another chip\n"
    "  --verbose, -v            the trace of every byte on the line, on stderr\n"
    "  --version                the version of qx3\n"
    "\n"
    "Images are Intel HEX (.hex .ihx .ihex .mcs), S-records (.s19 .s28 .s37 .srec\n"
    ".mot .s) or raw binary (.bin .rom .img), by their extension or --format; the\n"
    "content must match. Only the addresses a file gives are programmed and\n"
    "compared.\n"
    "Several --port run the command on every module at once, one line each.\n"
    "Exit codes: 0 done, 1 the device said no, 2 usage, file or format error,\n"
    "3 no module found, 4 communication error; the worst of them with several\n"
    "--port. See qx3(1).\n";

namespace {

// One accepted command line, options left out. parse_arguments stores at most two file arguments,
// so a row with more would need code there too.
struct command_form {
  const char* words;  // the command's words, blank-separated
  command_kind kind;
  int files;          // file arguments after the words
};

// No two rows can match the same words, so their order carries no meaning. The two read rows share
// a kind, and the second word tells them apart later.
constexpr command_form FORMS[] = {
    {"info", command_kind::INFO, 0},
    {"read source", command_kind::READ, 1},
    {"read dest", command_kind::READ, 1},
    {"blank", command_kind::BLANK, 0},
    {"program", command_kind::PROGRAM, 1},
    {"verify", command_kind::VERIFY, 1},
    {"copy", command_kind::COPY, 0},
    {"mach read", command_kind::MACH_READ, 1},
    {"mach blank", command_kind::MACH_BLANK, 0},
    {"mach erase", command_kind::MACH_ERASE, 0},
    {"mach protect", command_kind::MACH_PROTECT, 0},
    {"mach program", command_kind::MACH_PROGRAM, 1},
    {"mach verify", command_kind::MACH_VERIFY, 1},
    {"mach copy", command_kind::MACH_COPY, 0},
    {"convert", command_kind::CONVERT, 2},
    {"list", command_kind::LIST, 0},
    {"version", command_kind::VERSION, 0},
    {"help", command_kind::HELP, 0},
};

// Cuts at single blanks: "mach read" gives mach and read. Two blanks in a row would give an empty
// word between them, so the table's texts keep to one.
std::vector<std::string> split_words(std::string_view words) {
  std::vector<std::string> out;
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    out.emplace_back(words.substr(0, blank));
    // With no blank left, substr has already taken the rest; npos + 1 would wrap to 0, remove
    // nothing and keep the loop running.
    if (blank == std::string_view::npos) break;
    words.remove_prefix(blank + 1);
  }
  return out;
}

// The count must be exact, so program without a file, or with two, does not match. It also keeps
// the indexing below, and that of the file names in parse_arguments, within the words.
bool matches(const command_form& form, const std::vector<std::string>& words) {
  const std::vector<std::string> expected = split_words(form.words);
  if (words.size() != expected.size() + static_cast<std::size_t>(form.files)) return false;
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (words[i] != expected[i]) return false;
  return true;
}

// An option given to a command it means nothing to.
std::optional<std::string> misplaced_option(const arguments& args) {
  // args.command must already be set. The first conflict found is the one told: copy with both
  // --patch and --no-blank-check is refused for --patch.
  const bool program = args.command == command_kind::PROGRAM;
  if (args.patch && !program) return "--patch belongs to program";
  if (args.no_verify && !program) return "--no-verify belongs to program";
  if (args.no_blank_check && !program && args.command != command_kind::COPY)
    return "--no-blank-check belongs to program and copy";
  if (args.patch && args.no_blank_check) return "--patch and --no-blank-check exclude each other";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_arguments(int argc, const char* const* argv, arguments& out) {
  // Starts from the defaults, so nothing of an earlier call stays in out.
  out = arguments{};
  std::vector<std::string> words;
  bool options_done = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" is a word, since as a file name it stands for standard input or output. Empty
    // arguments and everything after "--" are words too.
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
    } else if (arg == "--json") {
      out.json = true;
    } else if (arg == "--quiet" || arg == "-q") {
      out.quiet = true;
    } else if (arg == "--protect") {
      out.protect = true;
    } else if (arg == "--patch") {
      out.patch = true;
    } else if (arg == "--no-blank-check") {
      out.no_blank_check = true;
    } else if (arg == "--no-verify") {
      out.no_verify = true;
    } else if (arg == "--dry-run" || arg == "-n") {
      out.dry_run = true;
    } else if (arg == "--verbose" || arg == "-v") {
      out.verbose = true;
    } else if (arg == "--expect" || arg.rfind("--expect=", 0) == 0) {
      // The value is the next argument, whatever it looks like, or the text after the 9 characters
      // of "--expect=". The ++i steps over it so that it is not parsed again; when nothing
      // follows, the test below refuses.
      const std::string value = arg == "--expect" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(9);
      if (value != "2764" && value != "27128" && value != "27256" && value != "mach")
        return "--expect takes 2764, 27128, 27256 or mach";
      out.expect = value;
    } else if (arg == "--format" || arg.rfind("--format=", 0) == 0) {
      const std::string value = arg == "--format" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(9);
      out.format = format_named(value);
      // An empty format also means that none was given, so an unknown name has to be refused here,
      // while the two can still be told apart.
      if (!out.format) return "--format takes hex, srec, bin or jedec";
    } else if (arg == "--help" || arg == "-h") {
      // Replaces the words gathered so far and ends the pass: later arguments are not looked at,
      // and the table matches help as if it had been typed.
      words = {"help"};
      break;
    } else if (arg == "--version") {
      words = {"version"};
      break;
    } else if (arg == "--port" || arg.rfind("--port=", 0) == 0) {
      std::string value;
      if (arg == "--port") {
        if (i + 1 >= argc) return "--port needs a tty path or sim[:OPTIONS]";
        value = argv[++i];
      } else {
        value = arg.substr(7);
      }
      // Catches "--port=" with nothing behind it, and an empty argument after --port.
      if (value.empty()) return "--port needs a tty path or sim[:OPTIONS]";
      // The same device twice would be opened twice; simulated modules are
      // each their own.
      for (const std::string& given : out.ports)
        if (given == value && !value.starts_with("sim")) return "--port " + value + " given twice";
      out.ports.push_back(value);
    } else {
      return "unknown option " + arg;
    }
  }
  // Of several ports none is the run's own: each port's process is given
  // its port.
  if (out.ports.size() == 1) out.port = out.ports.front();
  if (words.empty()) return "no command given";
  for (const command_form& form : FORMS) {
    if (!matches(form, words)) continue;
    out.command = form.kind;
    // File names start right after the command's words: for "read source A.hex" the count is 2,
    // and words[2] is the file.
    const std::size_t word_count = split_words(form.words).size();
    out.name = form.words;
    if (form.kind == command_kind::READ) {
      // The name drops the socket, which the source flag keeps. words[1] exists because both read
      // forms have two words.
      out.name = "read";
      out.source = words[1] == "source";
    }
    if (form.files >= 1) out.file = words[word_count];
    if (form.files >= 2) out.output = words[word_count + 1];
    if (out.protect && form.kind != command_kind::CONVERT) return "--protect belongs to convert";
    if (auto misplaced = misplaced_option(out)) return misplaced;
    // Every module would write the one file.
    if (out.ports.size() > 1 && (form.kind == command_kind::READ || form.kind == command_kind::MACH_READ))
      return out.name + " writes one file: give one --port";
    return std::nullopt;
  }
  // No form fits, through an unknown word or a wrong number of files; the refusal shows the words
  // joined by blanks.
  std::string typed;
  for (const std::string& w : words) typed += (typed.empty() ? "" : " ") + w;
  return "not a command: " + typed;
}

// convert is not among them, although it reads a JEDEC file. A new MACH command has to be added
// here, or the default answers false for it.
bool is_mach_command(command_kind command) {
  switch (command) {
    case command_kind::MACH_READ:
    case command_kind::MACH_BLANK:
    case command_kind::MACH_ERASE:
    case command_kind::MACH_PROTECT:
    case command_kind::MACH_PROGRAM:
    case command_kind::MACH_VERIFY:
    case command_kind::MACH_COPY: return true;
    default: return false;
  }
}
