// The file a command writes, opened before the module is looked for, so that
// a name that cannot be written costs no transfer; written once the module
// has given the content. A regular file is replaced whole or not at all; a
// stream (standard output, a pipe, a terminal) is written directly.
#pragma once

#include <optional>
#include <string>

#include "cli/file_bytes.h"
#include "platform/host_streams.h"

struct command_output {
  std::string path;
  platform::host_stream stream;
  // It goes to standard output, which then carries nothing else.
  bool standard_output = false;
};

// The one-line refusal with the system's reason, or nothing with it open.
std::optional<std::string> open_output(const std::string& path, command_output& out);

// The bytes written and the output closed; the refusal when a write failed.
std::optional<std::string> finish_output(command_output& out, const std::string& bytes);
// The same with what write puts through the handle it is given.
std::optional<std::string> finish_output_with(command_output& out, const file_work& write);
// Closes an output that gets nothing: a replacement leaves the old file.
void drop_output(command_output& out);
