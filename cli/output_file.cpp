/*
 * Carries one command_output from its opening to its end: open_output sets the path and stream,
 * then finish_output_with writes and closes it or drop_output gives it up. Both ends reset the
 * stream, because finish in qx3_main.cpp calls drop_output even after an output that was
 * completed.
 */
#include "cli/output_file.h"

#include <cstring>

#include "cli/file_bytes.h"
#include "cli/write_errors.h"
#include "platform/files.h"

namespace {

std::string refusal(const command_output& out, int error) {
  return file_shown(out.path, true) + ": cannot be written (" + std::strerror(error) + ")";
}

}  // namespace

std::optional<std::string> open_output(const std::string& path, command_output& out) {
  out.path = path;
  if (const int error = platform::open_host_output(path.c_str(), out.stream)) return refusal(out, error);
  out.standard_output = out.stream.descriptor == 1;
  return std::nullopt;
}

std::optional<std::string> finish_output_with(command_output& out, const file_work& write) {
  if (const int error = error_of([&] { return write(out.stream.handle); })) {
    drop_output(out);
    return refusal(out, error);
  }
  // A write error may show up only at the close, so its result counts too. The stream is reset
  // either way, before the error is looked at.
  const int error = error_of([&] { return platform::file_close(out.stream.handle) == 0; });
  out.stream = {};
  if (error) return refusal(out, error);
  return std::nullopt;
}

std::optional<std::string> finish_output(command_output& out, const std::string& bytes) {
  return finish_output_with(out, [&bytes](int handle) { return write_all(handle, bytes); });
}

void drop_output(command_output& out) {
  if (out.stream.handle >= 0) platform::file_discard(out.stream.handle);
  out.stream = {};
}
