/*
 * Checks a JEDEC file against itself and against the fuse map already loaded from it.
 * check_jedec_fields walks the '*'-ended fields, compares a stated fuse count with the MACH's and
 * a stated fuse checksum with the sum over the map, and finishes with the transmission checksum
 * over the file's own bytes. The first disagreement is returned as text. The map in the_program()
 * must have been filled from this same file beforehand, or the fuse checksum is compared with
 * another design.
 */
#include "cli/jedec_checks.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "buffer/prog_buffer.h"

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr int ARRAY_FUSES = 3744;
constexpr int MACROCELL_GROUP = 9;

// Looks at the first four characters alone, in either case; what follows them is ignored.
std::optional<unsigned> hex4(std::string_view text) {
  if (text.size() < 4) return std::nullopt;
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[static_cast<std::size_t>(i)])));
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return value;
}

std::string hex_text(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// JEDEC fuse f of the map, where the reader put it: array fuse n of a block
// at row n mod 52 of column n div 52; macrocell fuses in the first of
// their four columns.
bool fuse_is_set(int f) {
  // The blocks share the map's cells, each block having its own bit. Fuse 100 of a block sits at
  // row 48, column 1. For n = 3754, the second macrocell group, k is 1 and the cell is row
  // MACROCELL_FIRST_ROW + 1, column 8.
  const int block = f / MACH_BLOCK_FUSES;
  const int n = f % MACH_BLOCK_FUSES;
  int row = n % 52;
  int column = n / 52;
  if (n >= ARRAY_FUSES) {
    const int k = (n - ARRAY_FUSES) / MACROCELL_GROUP;
    row = MACROCELL_FIRST_ROW + (n - ARRAY_FUSES) % MACROCELL_GROUP;
    column = 4 + 4 * k;
  }
  return (the_program().fuse_map[row][column] >> block) & 1;
}

// The fields between STX (or the start) and ETX (or the end), each with
// its leading blanks and line ends removed. After STX the first field is
// the free-text header naming the design, which is no field to check.
std::vector<std::string_view> fields(std::string_view file) {
  std::size_t start = 0;
  const std::size_t stx = file.find(STX);
  const bool framed = stx != std::string_view::npos;
  if (framed) start = stx + 1;
  std::size_t end = file.find(ETX, start);
  if (end == std::string_view::npos) end = file.size();
  std::string_view body = file.substr(start, end - start);
  std::vector<std::string_view> out;
  bool first = true;
  while (!body.empty()) {
    const std::size_t star = body.find('*');
    // Text after the last '*' is not a finished field and is dropped.
    if (star == std::string_view::npos) break;
    std::string_view field = body.substr(0, star);
    body.remove_prefix(star + 1);
    if (first && framed) {
      first = false;
      continue;
    }
    first = false;
    while (!field.empty() && std::isspace(static_cast<unsigned char>(field.front()))) field.remove_prefix(1);
    out.push_back(field);
  }
  return out;
}

std::optional<std::string> check_transmission(std::string_view file) {
  const std::size_t stx = file.find(STX);
  const std::size_t etx = file.find(ETX, stx == std::string_view::npos ? 0 : stx);
  if (stx == std::string_view::npos || etx == std::string_view::npos) return std::nullopt;
  // With ETX as the last byte the rest is empty, hex4 gives nothing and the check is passed over.
  const auto stated = hex4(file.substr(etx + 1));
  if (!stated || *stated == 0) return std::nullopt;
  unsigned sum = 0;
  // STX and ETX themselves count in the sum.
  for (std::size_t i = stx; i <= etx; ++i) sum += static_cast<unsigned char>(file[i]);
  sum &= 0xFFFF;
  if (sum == *stated) return std::nullopt;
  return "transmission checksum " + hex_text(*stated) + " after ETX, but the file's bytes sum to " + hex_text(sum);
}

}  // namespace

std::uint16_t fuse_map_checksum() {
  unsigned sum = 0;
  // 15552 fuses make 1944 words, at most 255 each, so the sum fits in an unsigned and is cut to 16
  // bits once at the end.
  for (int word = 0; word < MACH_FUSES / 8; ++word) {
    unsigned value = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (fuse_is_set(8 * word + bit)) value |= 1u << bit;
    sum += value;
  }
  return static_cast<std::uint16_t>(sum);
}

std::optional<std::string> check_jedec_fields(std::string_view file) {
  for (std::string_view field : fields(file)) {
    if (field.size() >= 2 && field[0] == 'Q' && field[1] == 'F') {
      std::string digits;
      for (char c : field.substr(2))
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
      // The order matters: stol throws on an empty string, and nine digits still fit a 32-bit
      // long.
      if (digits.empty() || digits.size() > 9 || std::stol(digits) != MACH_FUSES)
        return "fuse count QF" + std::string(field.substr(2)) + ", but a MACH 130/131 has " +
               std::to_string(MACH_FUSES) + " fuses";
    }
    if (field.size() >= 5 && field[0] == 'C') {
      const auto stated = hex4(field.substr(1));
      // Not followed by four hex digits, the field is no checksum and is passed over.
      if (!stated) continue;
      const unsigned sum = fuse_map_checksum();
      if (sum != *stated)
        return "fuse checksum C" + hex_text(*stated) + ", but the fuses read give " + hex_text(sum);
    }
  }
  return check_transmission(file);
}
