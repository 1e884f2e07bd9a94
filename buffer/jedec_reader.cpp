// The JEDEC reader: only the fuse lists ("L" lines) of a MACH 130/131 fuse
// file are honoured; every other field is skipped.
#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "platform/files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr int LINE_LIMIT = 256;  // terminator included: pieces of 255 characters
constexpr int ARRAY_FUSES = 3744;
constexpr int MACROCELL_GROUP = 9;
constexpr int DEVICE_FUSES = 4 * MACH_BLOCK_FUSES;

// The first fuse number as the C library reads it into a 32-bit long, then
// kept as its low 16 bits.
std::int16_t first_fuse_number(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// What a read is told of each fuse outside the map, and the line it is on.
struct fuse_reading {
  jedec_outside_reporter outside;
  int line_number = 0;
};

void clear_fuse(fuse_reading& reading, int row, int column, std::uint8_t mask) {
  if (row < 0 || row >= FUSE_ROWS || column < 0 || column >= FUSE_COLUMNS) {
    reading.outside.report(reading.outside.context, reading.line_number);
    return;
  }
  the_program().fuse_map[row][column] &= mask;
}

// The line runs to its length: a NUL in it is a character like any other,
// so it neither ends the line nor the run of fuses, where it takes up one
// fuse number. The buffer holds a terminator after the line for the number.
void handle_fuse_line(fuse_reading& reading, std::string_view line) {
  std::int16_t first = first_fuse_number(line.data() + 1);
  if (first >= DEVICE_FUSES) return;
  int block = first < MACH_BLOCK_FUSES ? 0 : first / MACH_BLOCK_FUSES;
  auto mask = static_cast<std::uint8_t>(~(1u << block));
  int n = first - block * MACH_BLOCK_FUSES;

  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return;
  std::string_view fuses = line.substr(blank + 1);
  fuses = fuses.substr(0, fuses.find('*'));
  int count = static_cast<int>(fuses.size());

  if (n < ARRAY_FUSES) {
    int column = n / 52;
    for (int row = 0; row < count; ++row)
      if (fuses[row] == '0') clear_fuse(reading, row, column, mask);
    return;
  }
  for (int i = 0; i < count; ++i) {
    int f = n + i;
    if (f >= MACH_BLOCK_FUSES) break;
    if (fuses[i] != '0') continue;
    int k = (f - ARRAY_FUSES) / MACROCELL_GROUP;
    int m = (f - ARRAY_FUSES) - MACROCELL_GROUP * k;
    for (int column = 4 + 4 * k; column <= 7 + 4 * k; ++column)
      the_program().fuse_map[MACROCELL_FIRST_ROW + m][column] &= mask;
  }
}

// The file read block by block and cut into lines as an input stream's
// getline with a limit of 255 characters cuts them.
struct line_source {
  int handle = -1;
  char block[4096] = {};
  long size = 0;
  long at = 0;
  bool failed = false;
};

// The next byte without taking it; -1 at the end of the file or on an error.
int peek_byte(line_source& source) {
  if (source.at == source.size && !source.failed) {
    source.size = platform::file_read(source.handle, source.block, sizeof source.block);
    source.at = 0;
    if (source.size < 0) {
      source.failed = true;
      source.size = 0;
    }
  }
  return source.at < source.size ? static_cast<unsigned char>(source.block[source.at]) : -1;
}

// Reads the next piece into line, terminated, with its length; false once
// the file is used up. A piece stopped at 255 characters with more of the
// line waiting is cut, and the rest of the line follows as the next piece.
bool next_piece(line_source& source, char (&line)[LINE_LIMIT], int& length, bool& cut) {
  length = 0;
  cut = false;
  int c = peek_byte(source);
  if (c < 0) return false;
  while (c >= 0 && c != '\n' && length < LINE_LIMIT - 1) {
    line[length++] = static_cast<char>(c);
    ++source.at;
    c = peek_byte(source);
  }
  if (c == '\n')
    ++source.at;
  else if (c >= 0)
    cut = true;
  line[length] = '\0';
  return true;
}

}  // namespace

bool read_jedec_handle(int handle, jedec_outside_reporter outside) {
  // The map before the load, put back when the read fails half-way.
  std::uint8_t map_before[FUSE_ROWS][FUSE_ROW_STRIDE];
  std::memcpy(map_before, the_program().fuse_map, sizeof the_program().fuse_map);
  erase_fuse_map();
  line_source source;
  source.handle = handle;
  char line[LINE_LIMIT];
  int length;
  bool cut = false;
  fuse_reading reading{outside};
  for (;;) {
    // The piece after a cut belongs to the same line of the file.
    if (!cut) ++reading.line_number;
    if (!next_piece(source, line, length, cut)) break;
    // Files written on DOS end their lines with CR LF.
    if (!cut && length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    if (line[0] == 'L' || line[0] == 'l') handle_fuse_line(reading, std::string_view(line, length));
  }
  if (source.failed) std::memcpy(the_program().fuse_map, map_before, sizeof the_program().fuse_map);
  return !source.failed;
}

bool read_jedec_file(const char* name, jedec_outside_reporter outside) {
  // A directory, or a file this host cannot open, is refused as DOS would.
  int handle = platform::file_open(name, platform::OPEN_READ | platform::OPEN_TEXT);
  if (handle < 0) return false;
  bool read = read_jedec_handle(handle, outside);
  platform::file_close(handle);
  return read;
}
