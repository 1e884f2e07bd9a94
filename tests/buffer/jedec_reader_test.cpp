/*
 * Checks how JEDEC text becomes the fuse map, both through the reader functions and through the
 * load command. Tests first fill the map with a value the reader must replace and guard the
 * columns without fuses with a sentinel, then read a small file and compare the whole map. One bit
 * of a map byte belongs to each of the four blocks, and a '0' in the file clears that bit. Fuses
 * that fall outside the map go to a handler passed in by the caller.
 */
#include "buffer/buffer_files.h"
#include "buffer_fixture.h"

#include <cstring>

namespace {

struct fuse_byte {
  int row, column;
  std::uint8_t value;
};

// Both ends are included. A macrocell fuse sits in four neighbouring columns, so one '0' in the
// file changes a span of four bytes.
std::vector<fuse_byte> span(int row, int first_column, int last_column, std::uint8_t value) {
  std::vector<fuse_byte> bytes;
  for (int c = first_column; c <= last_column; ++c) bytes.push_back({row, c, value});
  return bytes;
}

std::vector<fuse_byte> column_span(int column, int first_row, int last_row, std::uint8_t value) {
  std::vector<fuse_byte> bytes;
  for (int r = first_row; r <= last_row; ++r) bytes.push_back({r, column, value});
  return bytes;
}

// Columns 72..79 carry no fuses; the reader must never touch them.
constexpr std::uint8_t OUTSIDE_SENTINEL = 0xA5;

// Filling with 0x00 shows that the reader sets the fuse columns to 0x0F itself before it clears
// bits.
void fill_map(std::uint8_t value) {
  for (auto& row : the_program().fuse_map)
    for (int c = 0; c < FUSE_ROW_STRIDE; ++c) row[c] = c < FUSE_COLUMNS ? value : OUTSIDE_SENTINEL;
}

// Every map byte is 0x0F (columns 72..79 the sentinel) except the listed ones.
void expect_map(const std::vector<fuse_byte>& changed, const std::string& label) {
  std::uint8_t want[FUSE_ROWS][FUSE_ROW_STRIDE];
  for (auto& row : want)
    for (int c = 0; c < FUSE_ROW_STRIDE; ++c) row[c] = c < FUSE_COLUMNS ? 0x0F : OUTSIDE_SENTINEL;
  for (const auto& b : changed) want[b.row][b.column] = b.value;
  for (int r = 0; r < FUSE_ROWS; ++r)
    for (int c = 0; c < FUSE_ROW_STRIDE; ++c)
      ASSERT_EQ(the_program().fuse_map[r][c], want[r][c]) << label << ": row " << r << " column " << c;
}

}  // namespace

TEST_F(buffer_test, jedec_fuse_lines) {
  const std::string ones61(61, '1');
  // The number selects block n / 3888 and, within it, column (n % 3888) / 52; the run then starts
  // at row 0, so L00026 still clears row 0. From 3744 on, m = n % 3888 - 3744 gives row 52 + m % 9
  // and columns from 4 + 4 * (m / 9): 3796 gives m = 52, row 59, columns 24 to 27. Block 1 clears
  // bit 1, hence 0x0D for L03888.
  const struct {
    std::string line;
    std::vector<fuse_byte> changed;
  } rows[] = {
      {"l00052 0*", {{0, 1, 0x0E}}},
      {"L03888 10*", {{1, 0, 0x0D}}},
      {"L07776 0*", {{0, 0, 0x0B}}},
      {"L11664 0*", {{0, 0, 0x07}}},
      {"L03744 0*", span(52, 4, 7, 0x0E)},
      {"L03753 0*", span(52, 8, 11, 0x0E)},
      {"L03796 0*", span(59, 24, 27, 0x0E)},
      {"L03887 0*", span(60, 64, 67, 0x0E)},
      {"L15516 " + std::string(35, '1') + "0*", span(60, 64, 67, 0x07)},
      {"L00026 0*", {{0, 0, 0x0E}}},
      {"L00000 1 0*", {{2, 0, 0x0E}}},
      {"L00000\t0 0*", {{0, 0, 0x0E}}},
      {"L00000 " + std::string(52, '0') + "*", column_span(0, 0, 51, 0x0E)},
      {"L00000", {}},
      {"L00000 10", {{1, 0, 0x0E}}},
      {"L00000 1*0", {}},
      {"L00000 " + std::string(52, '1') + "0*", {{52, 0, 0x0E}}},
      {"L-1 0*", {{0, 0, 0x0E}}},
      {"L   +52 0*", {{6, 1, 0x0E}}},
      {"L 52 0*", {{3, 1, 0x0E}}},
      {"L65588 0*", {{0, 1, 0x0E}}},
      // Past 32 bits the conversion saturates (low 16 bits of 0x7FFFFFFF
      // and 0x80000000), whatever the width of this host's long.
      {"L4294967348 0*", {{0, 0, 0x0E}}},
      {"L-4294967244 0*", {{0, 0, 0x0E}}},
      {"L15552 0*", {}},
      {"L32767 0*", {}},
      {"L03887 00000*", span(60, 64, 67, 0x0E)},
      {"L00000 " + std::string(248, '1') + "L00052 0*", {{0, 1, 0x0E}}},
      // A NUL is a character like any other: in the run it takes one fuse
      // number, and before the blank it does not end the line.
      {std::string("L00000 \0" "0*", 9), {{1, 0, 0x0E}}},
      {std::string("L00000 0\0" "0*", 10), {{0, 0, 0x0E}, {2, 0, 0x0E}}},
      {std::string("L03744 \0" "0*", 9), span(53, 4, 7, 0x0E)},
      {std::string("L00052\0 0*", 10), {{0, 1, 0x0E}}},
      {std::string("\0L00000 0*", 10), {}},
      {"X00000 0*", {}},
      {"N00000 0*", {}},
      {"", {}},
  };
  // The run begins behind the first space and each character, even a blank, takes one place until
  // '*' or the end. In "L   +52 0*" the zero is at place 6, so row 6 of column 1 changes. Numbers
  // are cut to 16 bits: 65588 becomes 52. A line is taken in pieces of 255 characters, so an L at
  // position 255 starts a new fuse line.
  for (const auto& row : rows) {
    fill_map(0x00);
    write_file("LINE.JED", "QF15552*\r\n" + row.line + "\n");
    ASSERT_TRUE(read_jedec_file("C:\\LINE.JED", no_fuse_outside())) << row.line;
    expect_map(row.changed, row.line);
  }
}

TEST_F(buffer_test, jedec_fuses_outside_the_map_are_reported_once_each) {
  // The map has 61 rows, so the 62nd character of an ordinary run is outside. Just the zeros are
  // reported: 0100 behind 61 ones gives three messages, and a '1' in the same place gives none.
  // L-52 leads to column -1.
  const struct {
    std::string line;
    int messages;
    std::vector<fuse_byte> changed;
  } rows[] = {
      {"L00000 " + std::string(61, '1') + "0*", 1, {}},
      {"L00000 " + std::string(61, '1') + "0100*", 3, {}},
      {"L-52 0*", 1, {}},
      {"L-104 01*", 1, {}},
      {"L00000 0" + std::string(60, '1') + "1*", 0, {{0, 0, 0x0E}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    // Clears an earlier row's message, since the last row expects none on the screen.
    platform::reset_console();
    fill_map(0x00);
    write_file("OUT.JED", row.line + "\r\n");
    // One key per message; an extra read would exhaust the keyboard.
    for (int i = 0; i < row.messages; ++i) platform::script_keys("k");
    bool read = false;
    ASSERT_NO_THROW(read = read_jedec_file("C:\\OUT.JED", outside_fuse_on_screen()));
    EXPECT_TRUE(read);
    EXPECT_EQ(platform::keys_waiting(), 0);
    EXPECT_EQ(platform::screen_row(1).find("erreur xy jedec") != std::string::npos, row.messages > 0);
    expect_map(row.changed, row.line);
  }
}

TEST_F(buffer_test, jedec_error_wait_takes_an_extended_key_whole) {
  fill_map(0x00);
  write_file("OUT.JED", "L-52 0*\n");
  // The wait must take both parts of an extended key, or the remainder would answer the next
  // prompt.
  platform::script_extended(platform::SCAN_DOWN);
  ASSERT_TRUE(read_jedec_file("C:\\OUT.JED", outside_fuse_on_screen()));
  EXPECT_EQ(platform::keys_waiting(), 0);
}

TEST_F(buffer_test, jedec_load_operation) {
  std::memset(the_program().prog_buffer, 0x33, sizeof the_program().prog_buffer);
  the_program().buffer_checksum = 0xBEEF;
  the_program().buffer_kind = BUFFER_EPROM;
  fill_map(0x00);
  // None of these lines sets a fuse. F0 does not change the default either: the map still ends up
  // at 0x0F. "\x03" is closed before the zeros because they would extend the hex escape.
  write_file("HEAD.JED", "\x02 header text\r\nQP84*\r\nF0*\r\nC1234*\r\n\x03" "0000");
  platform::script_keys("C:\\HEAD.JED\r");
  load_jedec_file();
  expect_map({}, "no fuse line");
  EXPECT_EQ(the_program().buffer_kind, BUFFER_MACH);
  EXPECT_TRUE(status_shows("FICHIER JEDEC CHARGE"));
  // A JEDEC load replaces the map and the kind but leaves the EPROM image and its checksum alone.
  EXPECT_EQ(the_program().buffer_checksum, 0xBEEF);
  EXPECT_EQ(the_program().prog_buffer[100], 0x33);

  std::filesystem::create_directory(dir / "SUB");
  const char* refused[] = {"", "C:\\NONE.JED", "C:\\SUB"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    fill_map(0x00);
    the_program().buffer_kind = BUFFER_EPROM;
    platform::script_keys(std::string(name) + "\rx");
    load_jedec_file();
    EXPECT_TRUE(status_shows("Fichier introuvable"));
    EXPECT_EQ(platform::keys_waiting(), 0);
    // The map may be preset to 0x0F only once the file is known to be readable; a refused name
    // leaves the old map in place.
    EXPECT_EQ(the_program().fuse_map[0][0], 0x00);
    EXPECT_EQ(the_program().buffer_kind, BUFFER_EPROM);
  }
}

TEST_F(buffer_test, jedec_fuzz_corpus_stays_inside_the_map) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(JEDEC_CORPUS_DIR)) {
    SCOPED_TRACE(entry.path().filename().string());
    fill_map(0x00);
    int handle = platform::file_open_host(entry.path().c_str(), platform::OPEN_READ);
    ASSERT_GE(handle, 0);
    // Corpus files may name fuses outside the map, so the handler ignores them instead of failing
    // the test or waiting for a key.
    ASSERT_TRUE(read_jedec_handle(handle, {[](void*, int) {}}));
    platform::file_close(handle);
    for (int r = 0; r < FUSE_ROWS; ++r)
      for (int c = 0; c < FUSE_ROW_STRIDE; ++c) {
        // Bytes start at 0x0F and the reader clears bits 0 to 3, so a set upper bit would mean a
        // stray write.
        if (c < FUSE_COLUMNS)
          ASSERT_EQ(the_program().fuse_map[r][c] & 0xF0, 0) << "row " << r << " column " << c;
        else
          ASSERT_EQ(the_program().fuse_map[r][c], OUTSIDE_SENTINEL) << "row " << r << " column " << c;
      }
    ++files;
  }
  // An empty folder would pass the loop without testing anything.
  EXPECT_GT(files, 0) << "corpus folder " << JEDEC_CORPUS_DIR;
}
