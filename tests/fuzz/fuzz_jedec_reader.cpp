// libFuzzer target for the JEDEC reader: any file content must load without
// touching memory outside the fuse map, and the map must be the one a small
// reference model of the reader's rules, written here apart from the
// reader, gives: same cells, and the same fuses reported outside it (by
// the number of their line in the file).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "platform/files.h"

namespace {

constexpr std::uint8_t SENTINEL = 0xA5;
constexpr int ROWS = 61, COLUMNS = 72;
constexpr int BLOCK_FUSES = 3888, ARRAY_FUSES = 3744;

// The map as the reader leaves it, the columns past 72 included (they
// keep the sentinel the harness puts there).
struct model_map {
  std::uint8_t cells[ROWS][FUSE_ROW_STRIDE];
  // The file's line number (from 1) of each "0" of an array line that
  // falls outside the map, in order.
  std::vector<int> outside;
};

// The first fuse number: after the letter, C blanks, a sign, decimal
// digits up to the first other character; as a C long (saturating), then
// clamped to 32 bits, then its low 16 bits as a signed number.
std::int16_t model_first_fuse(const std::string& line) {
  std::size_t i = 1;
  while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  long long value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    if (value < (1LL << 40)) value = value * 10 + (line[i] - '0');
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// One "L" line; every byte of it counts, NUL included.
void model_fuse_line(const std::string& line, int line_number, model_map& map) {
  int first = model_first_fuse(line);
  if (first >= 4 * BLOCK_FUSES) return;
  int block = first < BLOCK_FUSES ? 0 : first / BLOCK_FUSES;
  int n = first - block * BLOCK_FUSES;
  auto mask = static_cast<std::uint8_t>(~(1u << block));
  std::size_t blank = line.find(' ');
  if (blank == std::string::npos) return;
  std::string run = line.substr(blank + 1);
  run = run.substr(0, run.find('*'));
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (n < ARRAY_FUSES) {
      int row = static_cast<int>(i), column = n / 52;
      if (run[i] != '0') continue;
      if (row < ROWS && column >= 0 && column < COLUMNS)
        map.cells[row][column] &= mask;
      else
        map.outside.push_back(line_number);
      continue;
    }
    int f = n + static_cast<int>(i);
    if (f >= BLOCK_FUSES) break;
    if (run[i] != '0') continue;
    int group = (f - ARRAY_FUSES) / 9, row = 52 + (f - ARRAY_FUSES) % 9;
    for (int column = 4 + 4 * group; column < 8 + 4 * group; ++column) map.cells[row][column] &= mask;
  }
}

// Lines end at LF; a line of more than 255 bytes is taken in pieces of
// 255; a CR that ends a whole line (not a piece cut short) is dropped.
void model_read(const std::uint8_t* data, std::size_t size, model_map& map) {
  for (auto& row : map.cells) {
    std::memset(row, 0x0F, COLUMNS);
    std::memset(row + COLUMNS, SENTINEL, FUSE_ROW_STRIDE - COLUMNS);
  }
  map.outside.clear();
  std::size_t at = 0;
  int line_number = 1;
  while (at < size) {
    std::size_t start = at;
    while (at < size && data[at] != '\n' && at - start < 255) ++at;
    std::string piece(reinterpret_cast<const char*>(data) + start, at - start);
    bool cut = at < size && data[at] != '\n';
    if (at < size && data[at] == '\n') ++at;
    if (!cut && !piece.empty() && piece.back() == '\r') piece.pop_back();
    if (!piece.empty() && (piece[0] == 'L' || piece[0] == 'l')) model_fuse_line(piece, line_number, map);
    // The piece after a cut is the rest of the same line.
    if (!cut) ++line_number;
  }
}

std::string input_path;
std::vector<int> reports;
model_map expected;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory where the machine has it: a file is written for every run.
  input_path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/ormek_fuzz_jedec_" +
               std::to_string(getpid()) + ".jed";
  // A normal end removes the scratch file; after a crash it stays for a look.
  std::atexit([] { std::remove(input_path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* out = std::fopen(input_path.c_str(), "wb");
  if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) std::abort();
  for (auto& row : the_program().fuse_map) std::memset(row + FUSE_COLUMNS, SENTINEL, FUSE_ROW_STRIDE - FUSE_COLUMNS);
  reports.clear();
  int handle = platform::file_open_host(input_path.c_str(), platform::OPEN_READ | platform::OPEN_TEXT);
  // Each fuse outside the map is reported with its line; kept here in place
  // of the message and its key.
  const jedec_outside_reporter keep_line{[](void* lines, int line) { static_cast<std::vector<int>*>(lines)->push_back(line); },
                                         &reports};
  if (handle < 0 || !read_jedec_handle(handle, keep_line)) std::abort();
  platform::file_close(handle);

  model_read(data, size, expected);
  static_assert(sizeof expected.cells == sizeof the_program().fuse_map);
  if (reports != expected.outside || std::memcmp(the_program().fuse_map, expected.cells, sizeof the_program().fuse_map) != 0) std::abort();
  return 0;
}
