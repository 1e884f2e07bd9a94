// The JEDEC writer: notes and fuse lists only, four blocks of 78 lines,
// every line ended by CR LF.
#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "platform/files.h"

#include <cstdio>
#include <string>

namespace {

constexpr int ARRAY_ROWS = 52;
// The 72 array lines of 52 fuses take 72 * 52 = 3744 fuses, so the macrocell fuses start here; 4
// lines of 36 bring the block to 3888.
constexpr int MACROCELL_FIRST_FUSE = 3744;
constexpr int MACROCELL_LINES = 4;
constexpr int GROUPS_PER_LINE = 4;
constexpr int MACROCELL_GROUP = 9;
// The greatest column * block that is reported: 71 * 3.
constexpr int BAR_TOTAL = 213;
constexpr const char* CRLF = "\r\n";

// A map byte holds the same position of all four blocks, block 0 in bit 0: 0x0D gives '0' for
// block 1 and '1' for the others.
char fuse_char(int row, int column, int block) { return (the_program().fuse_map[row][column] >> block) & 1 ? '1' : '0'; }

// "L", the fuse number as five digits at least, and the blank.
std::string fuse_number(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "L%05d ", number);
  return text;
}

bool put_line(int handle, const std::string& line) {
  std::string text = line + CRLF;
  // A short write counts as a failure too.
  return platform::file_write(handle, text.data(), static_cast<unsigned>(text.size())) ==
         static_cast<long>(text.size());
}

}  // namespace

bool write_jedec_handle(int handle, progress_report progress) {
  bool whole = true;
  for (int block = 0; block < 4 && whole; ++block) {
    int base = MACH_BLOCK_FUSES * block;
    char note[24];
    std::snprintf(note, sizeof note, "NOTE      BLOCK %c*", 'A' + block);
    whole = put_line(handle, note);
    for (int column = 0; column < FUSE_COLUMNS && whole; ++column) {
      progress(column * block, BAR_TOTAL);
      // Column 2 of block 1 starts at 3888 + 2 * 52 = 3992, so its line opens with L03992.
      std::string line = fuse_number(base + ARRAY_ROWS * column);
      for (int row = 0; row < ARRAY_ROWS; ++row) line += fuse_char(row, column, block);
      whole = put_line(handle, line + '*');
    }
    // whole is tested first, so a failed array line is neither followed by more output nor
    // overwritten by a later success.
    whole = whole && put_line(handle, "NOTE          MACROCELL*");
    for (int line_index = 0; line_index < MACROCELL_LINES && whole; ++line_index) {
      std::string line = fuse_number(base + MACROCELL_FIRST_FUSE + GROUPS_PER_LINE * MACROCELL_GROUP * line_index);
      for (int k = GROUPS_PER_LINE * line_index; k < GROUPS_PER_LINE * (line_index + 1); ++k)
        for (int m = 0; m < MACROCELL_GROUP; ++m) line += fuse_char(MACROCELL_FIRST_ROW + m, 4 + 4 * k, block);
      whole = put_line(handle, line + '*');
    }
  }
  return whole;
}

bool write_jedec_file(const char* name, progress_report progress) {
  int handle = platform::file_open(
      name, platform::OPEN_WRITE | platform::OPEN_CREATE | platform::OPEN_TRUNCATE | platform::OPEN_TEXT);
  if (handle < 0) return false;
  if (!write_jedec_handle(handle, progress)) {
    platform::file_discard(handle);
    return false;
  }
  // A failing close makes the whole write fail, even when every line went out.
  return platform::file_close(handle) == 0;
}
