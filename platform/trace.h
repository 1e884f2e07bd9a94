// The serial trace (ORMEK_TRACE=FILE): one timestamped line per byte that
// crosses a serial line, with port, direction, hex and printable form.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace platform {

enum class trace_direction { TO_LINE, FROM_LINE };

// Why a trace file was not opened.
enum class trace_refusal {
  NONE,
  LINK,         // a symbolic link, never followed
  NOT_REGULAR,  // a FIFO, a terminal, a device, a folder
  TOO_MANY_OPEN,  // no descriptor left to the process
  CANNOT_OPEN,
};

// Starts tracing into the file: a regular file, emptied (kept as it is when
// the trace is shared), or a new name. A
// link is never followed and nothing else is opened in a way that could
// block or act on a device; the descriptor is not inherited. False, with
// why, when the file is refused.
bool open_trace(const std::string& path, trace_refusal& why);
inline bool open_trace(const std::string& path) {
  trace_refusal why;
  return open_trace(path, why);
}
// Starts tracing onto standard error, for a command-line tool's -v.
void trace_to_standard_error();
// For a process that traces one port among others that run at once: the
// trace file, emptied before they started, is opened without emptying it,
// each line is added at its end in one write, and lines name the port
// instead of its COM number. Holds until the process ends.
void share_trace(const std::string& port);
// time: when the byte was on the line (for a received byte, when its stop
// bit arrived, not when the UART took it).
void trace_byte(int com, trace_direction direction, std::uint8_t byte, micros time);
// Whether trace_byte writes anything now: a caller asks first, and spares
// itself the byte's time when not.
bool tracing_bytes();
void close_trace();

// True once a trace write has failed (a full disk, a size limit): the
// trace lacks what came after, and is no longer written.
bool trace_incomplete();
// The file last opened for the trace, empty when none was.
const std::string& trace_path();

}  // namespace platform
