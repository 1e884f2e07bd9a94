// The command line: every form qx3 takes, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/arguments.h"

namespace {

// The vector holds the words behind the program name and has no closing null pointer, so the
// parser must rely on the count. The result is empty when the line is accepted; otherwise it is
// the refusal text.
std::optional<std::string> parse(const std::vector<const char*>& argv, arguments& out) {
  return parse_arguments(static_cast<int>(argv.size()), argv.data(), out);
}

TEST(arguments, the_forms_qx3_takes) {
  // Options may stand before, between or behind the command words, with a value after '=' or as
  // the next word. After "--" nothing is an option, which lets a file be called --odd-name.hex.
  // --help and --version replace the command that was given. A word that does not apply leaves
  // file or output empty.
  struct row {
    std::vector<const char*> argv;
    command_kind command;
    const char* name;
    const char* file;
    const char* output;
  } rows[] = {
      {{"read", "source", "a.hex"}, command_kind::READ, "read", "a.hex", ""},
      {{"--json", "read", "dest", "a.bin"}, command_kind::READ, "read", "a.bin", ""},
      {{"mach", "program", "x.jed", "--quiet"}, command_kind::MACH_PROGRAM, "mach program", "x.jed", ""},
      {{"convert", "--protect", "in.jed", "out.hex"}, command_kind::CONVERT, "convert", "in.jed", "out.hex"},
      {{"--port=sim:type=2764", "blank"}, command_kind::BLANK, "blank", "", ""},
      {{"--", "program", "--odd-name.hex"}, command_kind::PROGRAM, "program", "--odd-name.hex", ""},
      {{"info", "--help"}, command_kind::HELP, "help", "", ""},
      {{"info", "--version"}, command_kind::VERSION, "version", "", ""},
      {{"list"}, command_kind::LIST, "list", "", ""},
      {{"mach", "copy"}, command_kind::MACH_COPY, "mach copy", "", ""},
      {{"--patch", "program", "p.hex"}, command_kind::PROGRAM, "program", "p.hex", ""},
      {{"--no-blank-check", "copy"}, command_kind::COPY, "copy", "", ""},
  };
  for (const row& r : rows) {
    // A fresh object for each row keeps a file or flag from an earlier row from hiding a missing
    // one.
    arguments a;
    EXPECT_EQ(parse(r.argv, a), std::nullopt) << r.name;
    EXPECT_EQ(a.command, r.command) << r.name;
    EXPECT_EQ(a.name, r.name);
    EXPECT_EQ(a.file, r.file);
    EXPECT_EQ(a.output, r.output);
  }
  arguments a;
  // The same object is parsed into again further down, so a second parse must discard the ports of
  // the first; otherwise /dev/ttyUSB0 would be there twice.
  ASSERT_EQ(parse({"--port", "/dev/ttyUSB0", "--quiet", "--json", "read", "source", "x"}, a), std::nullopt);
  EXPECT_EQ(a.port, "/dev/ttyUSB0");
  EXPECT_TRUE(a.quiet && a.json && a.source);
  EXPECT_EQ(a.ports, std::vector<std::string>{"/dev/ttyUSB0"});

  // Several ports, in their order; the simulated module may come more than once.
  ASSERT_EQ(parse({"--port", "/dev/ttyUSB0", "--port", "sim", "--port=sim", "--port", "/dev/ttyUSB1", "blank"}, a),
            std::nullopt);
  EXPECT_EQ(a.ports, (std::vector<std::string>{"/dev/ttyUSB0", "sim", "sim", "/dev/ttyUSB1"}));
  // The single port is filled in when exactly one was given. With several, callers have to use the
  // list.
  EXPECT_EQ(a.port, std::nullopt);
}

TEST(arguments, refusals_name_what_is_wrong) {
  // A wrong command is quoted back with its words, and a missing option value gets the same text
  // as a bad one. A tty may be named once, while sim may repeat. Both read commands refuse a
  // second port because their results would go to one file; blank accepts several.
  struct row {
    std::vector<const char*> argv;
    const char* refusal;
  } rows[] = {
      {{}, "no command given"},
      {{"--port"}, "--port needs a tty path or sim[:OPTIONS]"},
      {{"--port=", "info"}, "--port needs a tty path or sim[:OPTIONS]"},
      {{"--loud", "info"}, "unknown option --loud"},
      {{"read", "both", "x"}, "not a command: read both x"},
      {{"program"}, "not a command: program"},
      {{"blank", "extra"}, "not a command: blank extra"},
      {{"--protect", "program", "x"}, "--protect belongs to convert"},
      {{"--patch", "verify", "x"}, "--patch belongs to program"},
      {{"--no-verify", "copy"}, "--no-verify belongs to program"},
      {{"--no-blank-check", "verify", "x"}, "--no-blank-check belongs to program and copy"},
      {{"--patch", "--no-blank-check", "program", "x"}, "--patch and --no-blank-check exclude each other"},
      {{"--format", "ihex", "program", "x"}, "--format takes hex, srec, bin or jedec"},
      {{"--format"}, "--format takes hex, srec, bin or jedec"},
      {{"--port", "/dev/ttyUSB0", "--port=/dev/ttyUSB0", "blank"}, "--port /dev/ttyUSB0 given twice"},
      {{"--port", "a", "--port", "b", "read", "dest", "x"}, "read writes one file: give one --port"},
      {{"--port", "a", "--port", "b", "mach", "read", "x"}, "mach read writes one file: give one --port"},
  };
  for (const row& r : rows) {
    arguments a;
    // An accepted line returns no text and so compares unequal to any refusal, which makes the row
    // fail.
    EXPECT_EQ(parse(r.argv, a), std::string(r.refusal));
  }
}

}  // namespace
