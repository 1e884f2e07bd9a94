// The serial trace: one line per byte, stamped with its time on the line.
#include "platform/trace.h"

#include <cstdio>


namespace platform {
namespace {

std::FILE* trace_file = nullptr;

}  // namespace

bool open_trace(const std::string& path) {
  close_trace();
  trace_file = std::fopen(path.c_str(), "w");
  if (!trace_file) return false;
  // Line-buffered, so that the trace is complete however the program ends.
  std::setvbuf(trace_file, nullptr, _IOLBF, 0);
  return true;
}

void trace_byte(int com, trace_direction direction, std::uint8_t byte, micros t) {
  if (!trace_file) return;
  const char* way = direction == trace_direction::TO_LINE ? "PC->line" : "line->PC";
  char shown = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
  std::fprintf(trace_file, "%10llu.%03llu COM%d %s %02X %c\n", static_cast<unsigned long long>(t / 1000),
               static_cast<unsigned long long>(t % 1000), com, way, byte, shown);
}

void close_trace() {
  if (!trace_file) return;
  std::fclose(trace_file);
  trace_file = nullptr;
}

}  // namespace platform
