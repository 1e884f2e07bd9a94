// The command line of qx3.
#pragma once

#include <optional>
#include <string>

enum class command_kind {
  INFO, READ, BLANK, PROGRAM, VERIFY, COPY,
  MACH_READ, MACH_BLANK, MACH_ERASE, MACH_PROTECT, MACH_PROGRAM, MACH_VERIFY,
  CONVERT, HELP,
};

struct arguments {
  command_kind command = command_kind::HELP;
  std::string name;        // as the JSON names it: "read", "mach program"
  bool source = false;     // read: the source socket rather than the destination
  std::string file;        // the command's file; convert: the JEDEC input
  std::string output;      // convert: the image written
  bool protect = false;    // convert: the read-protection flag in the image
  std::optional<std::string> port;  // --port: COM1's wiring; COM2 then none
  bool json = false;
  bool quiet = false;
};

// The arguments after the program's name; the one-line refusal when they
// are not a command qx3 knows.
std::optional<std::string> parse_arguments(int argc, const char* const* argv, arguments& out);

extern const char* const USAGE_TEXT;
