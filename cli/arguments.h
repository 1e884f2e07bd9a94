// The command line of qx3.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/image_files.h"

enum class command_kind {
  INFO, READ, BLANK, PROGRAM, VERIFY, COPY,
  MACH_READ, MACH_BLANK, MACH_ERASE, MACH_PROTECT, MACH_PROGRAM, MACH_VERIFY, MACH_COPY,
  CONVERT, LIST, VERSION, HELP,
};

struct arguments {
  command_kind command = command_kind::HELP;
  std::string name;        // as the JSON names it: "read", "mach program"
  bool source = false;     // read: the source socket rather than the destination
  std::string file;        // the command's file; convert: the JEDEC input
  std::string output;      // convert: the image written
  bool protect = false;    // convert: the read-protection flag in the image
  std::optional<image_format> format;  // --format: of the file, in place of its extension
  bool patch = false;          // program: over what the chip holds, when every bit can be reached
  bool no_blank_check = false; // program, copy: no blank test first
  bool no_verify = false;      // program: no verification after
  bool dry_run = false;        // everything checked, the chip's type read, nothing written
  std::optional<std::string> expect;  // the chip the module must report: 2764, 27128, 27256, mach
  bool verbose = false;        // -v: the line trace on standard error
  std::optional<std::string> port;  // the one --port: COM1's wiring; COM2 then none
  std::vector<std::string> ports;   // every --port given: more than one is a gang
  bool json = false;
  bool quiet = false;
};

// The arguments after the program's name; the one-line refusal when they
// are not a command qx3 knows.
std::optional<std::string> parse_arguments(int argc, const char* const* argv, arguments& out);

// True for the commands on the MACH.
bool is_mach_command(command_kind command);

extern const char* const USAGE_TEXT;
