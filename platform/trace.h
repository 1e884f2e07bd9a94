// The serial trace (ORMEK_TRACE=FILE): one timestamped line per byte that
// crosses a serial line, with port, direction, hex and printable form.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace platform {

enum class trace_direction { TO_LINE, FROM_LINE };

// Starts tracing into the file; false when it cannot be opened.
bool open_trace(const std::string& path);
// time: when the byte was on the line (for a received byte, when its stop
// bit arrived, not when the UART took it).
void trace_byte(int com, trace_direction direction, std::uint8_t byte, micros time);
void close_trace();

}  // namespace platform
