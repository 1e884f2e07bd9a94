// The MACH commands: erase, transfers of the 61 x 72 fuse bytes, blank test,
// read protection, and the copy from a source EPROM that carries a fuse map
// in the converted layout. Programming only clears bits; erase sets 0x0F.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "simulator/module_state.h"

namespace sim {

namespace {

constexpr std::string_view CONVERTED_HEADER = "ORMEK SYS JEDEC EPROM MACH 130/131 VERSION 01.00";
constexpr std::size_t ROWS_AT = 50;
constexpr std::size_t ROW_BYTES = 144;
// Directly after the rows: 50 + 61 x 144 = 8834.
constexpr std::size_t MARK_AT = 8834;
constexpr std::size_t FLAG_AT = 8835;

// The size test must come first, as the others read up to FLAG_AT. A 2764 image, 8192 bytes, is
// too short to carry the layout. The header fills bytes 0 to 47, so the two zero bytes follow it
// directly.
bool has_converted_layout(const std::vector<std::uint8_t>& eprom) {
  return eprom.size() > FLAG_AT &&
         std::memcmp(eprom.data(), CONVERTED_HEADER.data(), CONVERTED_HEADER.size()) == 0 &&
         eprom[48] == 0 && eprom[49] == 0 && eprom[MARK_AT] == 'P';
}

// The fuse byte of row r, column c in a converted image: the even byte of
// its pair, which holds the row in ascending column order.
std::uint8_t converted_fuse(const std::vector<std::uint8_t>& eprom, int r, int c) {
  // Row 1, column 2 is at 50 + 144 + 4 = 198.
  return eprom[ROWS_AT + ROW_BYTES * r + 2 * c];
}

template <typename expected_at>
void compare(const fuse_rows& fuses, expected_at expected, reply& r) {
  unsigned differing = 0;
  int first_row = 0;
  int first_column = 0;
  for (int row = 0; row < MACH_ROWS; ++row)
    for (int c = 0; c < MACH_COLUMNS; ++c)
      if (fuses[row][c] != expected(row, c) && differing++ == 0) {
        first_row = row;
        first_column = c;
      }
  if (differing == 0) {
    r.bytes = {'G'};
    return;
  }
  // Rows end at 60 and columns at 71, so both fit a byte and cannot be mistaken for the 0xFF pair
  // that reports a missing layout.
  add_mismatch(r, static_cast<std::uint8_t>(first_row), static_cast<std::uint8_t>(first_column),
               fuses[first_row][first_column], expected(first_row, first_column), differing);
}

// Protection goes with the first erase, even one that the fault leaves incomplete. With
// mach_erases at 2, the first erase leaves the last row at 0x00, so a blank test fails; the second
// clears everything and restarts the count.
void erase(module_state& s) {
  for (auto& row : s.fuses) row.fill(MACH_BLANK);
  s.protect = false;
  const int needed = s.opts.fault.mach_erases;
  if (needed > 0 && ++s.erases_in_run >= needed) {
    s.erases_in_run = 0;
  } else {
    s.fuses[MACH_ROWS - 1].fill(0x00);
  }
}

}  // namespace

reply mach_command(module_state& s, const std::vector<std::uint8_t>& command) {
  reply r;
  const char op = static_cast<char>(command[1]);
  r.log = std::string{'Z', op};

  if (op == 'i') {
    s.add_ok(r);
  } else if (op == '0') {
    erase(s);
    s.store_mach();
    r.work_ms = MACH_ERASE_MS;
    s.add_ok(r);
  } else if (op == 'r') {
    unsigned sum = 0;
    r.bytes.reserve(MACH_ROWS * MACH_COLUMNS + 3);
    for (int row = 0; row < MACH_ROWS; ++row)
      for (int c = MACH_COLUMNS - 1; c >= 0; --c) {
        // Under protection the sum is taken over the zeros sent, so it is 0 and still matches the
        // data.
        std::uint8_t b = s.protect ? 0x00 : s.fuses[row][c];
        r.bytes.push_back(b);
        sum += b;
      }
    s.add_sum(r, sum);
    s.add_ok(r);
  } else if (op == 'w') {
    unsigned sum = 0;
    // Skips the two command letters.
    std::size_t at = 2;
    for (int row = 0; row < MACH_ROWS; ++row)
      for (int c = 0; c < MACH_COLUMNS; ++c) {
        std::uint8_t b = command[at++];
        // Fuses already at 0 stay 0 until an erase, while the sum covers the bytes as received.
        s.fuses[row][c] &= b;
        sum += b;
      }
    s.store_mach();
    r.log += " sum=" + hex_byte(static_cast<std::uint8_t>(sum));
    r.work_ms = MACH_PROGRAM_MS;
    s.add_sum(r, sum);
    s.add_ok(r);
  } else if (op == 'b') {
    r.work_ms = MACH_TEST_MS;
    // The tests look at the real fuses even under protection; only "Zr" hides them.
    compare(s.fuses, [](int, int) { return MACH_BLANK; }, r);
  } else if (op == 'c') {
    if (has_converted_layout(s.source)) {
      for (int row = 0; row < MACH_ROWS; ++row)
        for (int c = 0; c < MACH_COLUMNS; ++c) s.fuses[row][c] &= converted_fuse(s.source, row, c);
      // The flag can set protection but not lift it. It is set before the store so that the file
      // records it with the fuses.
      if (s.source[FLAG_AT] == '2') s.protect = true;
      s.store_mach();
    }
    r.work_ms = MACH_COPY_MS;
    s.add_ok(r);
  } else if (op == 'v') {
    r.work_ms = MACH_TEST_MS;
    if (has_converted_layout(s.source))
      compare(s.fuses, [&s](int row, int c) { return converted_fuse(s.source, row, c); }, r);
    else
      add_mismatch(r, 0xFF, 0xFF, 0, 0, 0);
  } else if (op == 'p') {
    // classify() accepts 'p' only as "Zp1", so the third byte needs no check, but the two-letter
    // log entry made above has to be completed.
    r.log = "Zp1";
    s.protect = true;
    s.store_mach();
    r.work_ms = MACH_PROTECT_MS;
    s.add_ok(r);
  }
  return r;
}

}  // namespace sim
