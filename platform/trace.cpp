// The serial trace: one line per byte, stamped with its time on the line.
#include "platform/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/descriptor_limit.h"
#include "platform/shown_text.h"

namespace platform {
namespace {

struct trace_state {
  std::FILE* file = nullptr;
  std::string path;
  bool incomplete = false;
  // The port's name in a trace shared with other processes; empty when
  // this process has the trace to itself.
  std::string shared_as;
};

trace_state& trace() {
  static trace_state& state = *new trace_state;
  return state;
}

// Whether a byte is written to the trace now: asked for each byte on the
// line, so kept where asking costs no more than a load.
bool bytes_traced = false;

void refresh_tracing(const trace_state& s) { bytes_traced = s.file && !s.incomplete; }

trace_refusal trace_refusal_of(int error_number) {
  if (error_number == ELOOP) return trace_refusal::LINK;
  if (error_number == ENXIO || error_number == EISDIR) return trace_refusal::NOT_REGULAR;
  if (is_descriptor_limit(error_number)) return trace_refusal::TOO_MANY_OPEN;
  return trace_refusal::CANNOT_OPEN;
}

// The descriptor of a regular file at path, emptied unless asked to keep
// it; -1 with why otherwise. O_NONBLOCK keeps the open of a FIFO from
// waiting for a reader; a device is opened only to be refused by its kind,
// and never emptied. Every write goes to the end, so that processes that
// share the file never write over each other's lines.
int open_regular(const std::string& path, bool keep, trace_refusal& why) {
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why = trace_refusal_of(errno);
    return -1;
  }
  struct stat info;
  why = trace_refusal::NONE;
  if (::fstat(fd, &info) != 0) why = trace_refusal::CANNOT_OPEN;
  else if (!S_ISREG(info.st_mode)) why = trace_refusal::NOT_REGULAR;
  else if (!keep && ::ftruncate(fd, 0) != 0) why = trace_refusal::CANNOT_OPEN;
  else if (::fcntl(fd, F_SETFL, O_APPEND) != 0) why = trace_refusal::CANNOT_OPEN;
  if (why == trace_refusal::NONE) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

bool open_trace(const std::string& path, trace_refusal& why) {
  close_trace();
  trace_state& s = trace();
  const int fd = open_regular(path, !s.shared_as.empty(), why);
  if (fd < 0) return false;
  s.file = ::fdopen(fd, "w");
  if (!s.file) {
    ::close(fd);
    why = trace_refusal::CANNOT_OPEN;
    return false;
  }
  // Line-buffered, so that the trace is complete however the program ends
  // and each line is one write.
  std::setvbuf(s.file, nullptr, _IOLBF, 0);
  s.path = path;
  s.incomplete = false;
  refresh_tracing(s);
  return true;
}

void trace_to_standard_error() {
  close_trace();
  trace_state& s = trace();
  s.file = stderr;
  s.path = "standard error";
  s.incomplete = false;
  refresh_tracing(s);
}

void share_trace(const std::string& port) { trace().shared_as = shown_text(port); }

bool tracing_bytes() { return bytes_traced; }

void trace_byte(int com, trace_direction direction, std::uint8_t byte, micros t) {
  if (!bytes_traced) return;
  trace_state& s = trace();
  const char* way = direction == trace_direction::TO_LINE ? "PC->line" : "line->PC";
  char shown = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
  char com_name[16];
  std::snprintf(com_name, sizeof com_name, "COM%d", com);
  const char* port = s.shared_as.empty() ? com_name : s.shared_as.c_str();
  if (std::fprintf(s.file, "%10llu.%03llu %s %s %02X %c\n", static_cast<unsigned long long>(t / 1000),
                   static_cast<unsigned long long>(t % 1000), port, way, byte, shown) < 0) {
    s.incomplete = true;
    refresh_tracing(s);
  }
}

void close_trace() {
  trace_state& s = trace();
  if (!s.file) return;
  const bool failed = s.file == stderr ? std::fflush(s.file) != 0 : std::fclose(s.file) != 0;
  if (failed) s.incomplete = true;
  s.file = nullptr;
  refresh_tracing(s);
}

bool trace_incomplete() { return trace().incomplete; }

const std::string& trace_path() { return trace().path; }

}  // namespace platform
