// The JEDEC reader: only the fuse lists ("L" lines) of a MACH 130/131 fuse
// file are honoured; every other field is skipped.
#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "platform/console.h"
#include "platform/files.h"
#include "screen/screen_kit.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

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

void report_outside_fuse() {
  // DOS sends the standard error output to the screen, at the cursor.
  platform::write_text("erreur xy jedec");
  if (platform::read_key() == 0) platform::read_key();
}

void clear_fuse(int row, int column, std::uint8_t mask) {
  if (row < 0 || row >= FUSE_ROWS || column < 0 || column >= FUSE_COLUMNS) {
    report_outside_fuse();
    return;
  }
  fuse_map[row][column] &= mask;
}

void handle_fuse_line(const char* line) {
  std::int16_t first = first_fuse_number(line + 1);
  if (first >= DEVICE_FUSES) return;
  int block = first < MACH_BLOCK_FUSES ? 0 : first / MACH_BLOCK_FUSES;
  auto mask = static_cast<std::uint8_t>(~(1u << block));
  int n = first - block * MACH_BLOCK_FUSES;

  const char* blank = std::strchr(line, ' ');
  if (blank == nullptr) return;
  const char* fuses = blank + 1;
  int count = static_cast<int>(std::strcspn(fuses, "*"));

  if (n < ARRAY_FUSES) {
    int column = n / 52;
    for (int row = 0; row < count; ++row)
      if (fuses[row] == '0') clear_fuse(row, column, mask);
    return;
  }
  for (int i = 0; i < count; ++i) {
    int f = n + i;
    if (f >= MACH_BLOCK_FUSES) break;
    if (fuses[i] != '0') continue;
    int k = (f - ARRAY_FUSES) / MACROCELL_GROUP;
    int m = (f - ARRAY_FUSES) - MACROCELL_GROUP * k;
    for (int column = 4 + 4 * k; column <= 7 + 4 * k; ++column)
      fuse_map[MACROCELL_FIRST_ROW + m][column] &= mask;
  }
}

}  // namespace

bool read_jedec_file(const char* name) {
  // A directory, or a file this host cannot open, is refused as DOS would.
  int probe = platform::file_open(name, platform::OPEN_READ | platform::OPEN_TEXT);
  if (probe < 0) return false;
  platform::file_close(probe);
  std::optional<std::string> path = platform::host_path(name);
  if (!path) return false;
  std::ifstream in(*path);
  if (!in.is_open()) return false;

  erase_fuse_map();

  char line[LINE_LIMIT];
  while (!in.eof()) {
    in.getline(line, LINE_LIMIT);
    if (in.bad()) break;
    // A piece cut at 255 characters sets failbit; the rest of the line follows.
    bool cut = in.fail() && !in.eof();
    if (cut) in.clear(in.rdstate() & ~std::ios::failbit);
    // Files written on DOS end their lines with CR LF.
    std::size_t length = std::strlen(line);
    if (!cut && length > 0 && line[length - 1] == '\r') line[length - 1] = '\0';
    if (line[0] == 'L' || line[0] == 'l') handle_fuse_line(line);
  }
  return true;
}

void load_jedec_file() {
  const char* name = prompt_input("Fichier jedec \xE0 lire: ");
  if (name[0] == '\0' || !platform::file_exists(name) || !read_jedec_file(name)) {
    error_box("Fichier introuvable");
    return;
  }
  status_text("FICHIER JEDEC CHARGE");
  buffer_kind = BUFFER_MACH;
}
