// The serial trace (ORMEK_TRACE=FILE): one timestamped line per byte that
// crosses a serial line, with port, direction, hex and printable form.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class trace_direction { TO_LINE, FROM_LINE };

// Starts tracing into the file; false when it cannot be opened.
bool open_trace(const std::string& path);
void trace_byte(int com, trace_direction direction, std::uint8_t byte);
void close_trace();

}  // namespace platform
