// The JEDEC writer: notes and fuse lists only, four blocks of 78 lines,
// every line ended by CR LF.
#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "platform/files.h"
#include "screen/screen_kit.h"

#include <fstream>
#include <iomanip>
#include <optional>
#include <string>

namespace {

constexpr int ARRAY_ROWS = 52;
constexpr int MACROCELL_FIRST_FUSE = 3744;
constexpr int MACROCELL_LINES = 4;
constexpr int GROUPS_PER_LINE = 4;
constexpr int MACROCELL_GROUP = 9;
constexpr int BAR_TOTAL = 213;
constexpr const char* CRLF = "\r\n";

char fuse_char(int row, int column, int block) { return (fuse_map[row][column] >> block) & 1 ? '1' : '0'; }

void fuse_number(std::ofstream& out, int number) { out << 'L' << std::setw(5) << std::setfill('0') << number << ' '; }

}  // namespace

bool write_jedec_file(const char* name) {
  std::optional<std::string> path = platform::host_path(name);
  if (!path) return false;
  std::ofstream out(*path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out.is_open()) return false;

  for (int block = 0; block < 4 && out; ++block) {
    int base = MACH_BLOCK_FUSES * block;
    out << "NOTE      BLOCK " << static_cast<char>('A' + block) << '*' << CRLF;
    for (int column = 0; column < FUSE_COLUMNS && out; ++column) {
      progress_bar(column * block, BAR_TOTAL);
      fuse_number(out, base + ARRAY_ROWS * column);
      for (int row = 0; row < ARRAY_ROWS; ++row) out << fuse_char(row, column, block);
      out << '*' << CRLF;
    }
    out << "NOTE          MACROCELL*" << CRLF;
    for (int line = 0; line < MACROCELL_LINES; ++line) {
      fuse_number(out, base + MACROCELL_FIRST_FUSE + GROUPS_PER_LINE * MACROCELL_GROUP * line);
      for (int k = GROUPS_PER_LINE * line; k < GROUPS_PER_LINE * (line + 1); ++k)
        for (int m = 0; m < MACROCELL_GROUP; ++m) out << fuse_char(MACROCELL_FIRST_ROW + m, 4 + 4 * k, block);
      out << '*' << CRLF;
    }
  }
  out.close();
  return !out.fail();
}
