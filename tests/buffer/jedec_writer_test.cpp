/*
 * Checks the text the JEDEC writer produces from the fuse map, first against an exact file and
 * then by reading it back. The map in the shared program state is both the source for
 * write_jedec_file and the target of read_jedec_file, so the round trip keeps a copy before
 * reading. A written file has 312 lines, 78 for each of the four blocks. The writer reports
 * failure through its return value.
 */
#include "buffer/buffer_files.h"
#include "buffer_fixture.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace {

// Text behind the last CR LF becomes an extra marked line, so a missing line end upsets the line
// count: "a\r\nb" gives "a" and "(unterminated) b". A lone line feed stays inside its line.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start != text.size()) lines.push_back("(unterminated) " + text.substr(start));
  return lines;
}

}  // namespace

TEST_F(buffer_test, jedec_writer_all_ones_exact_bytes) {
  for (auto& row : the_program().fuse_map)
    for (auto& b : row) b = 0x0F;
  ASSERT_TRUE(write_jedec_file("C:\\ALL1.JED", {}));
  std::string text = read_file("ALL1.JED");

  std::string want;
  // A block has a title, 72 column lines of 52 fuses, a second title and four macrocell lines of
  // 36, which makes 78 lines and 72 * 52 + 4 * 36 = 3888 fuses.
  for (int b = 0; b < 4; ++b) {
    want += std::string("NOTE      BLOCK ") + static_cast<char>('A' + b) + "*\r\n";
    char number[8];
    for (int c = 0; c < 72; ++c) {
      std::snprintf(number, sizeof number, "%05d", 3888 * b + 52 * c);
      want += "L" + std::string(number) + " " + std::string(52, '1') + "*\r\n";
    }
    want += "NOTE          MACROCELL*\r\n";
    for (int l = 0; l < 4; ++l) {
      std::snprintf(number, sizeof number, "%05d", 3888 * b + 3744 + 36 * l);
      want += "L" + std::string(number) + " " + std::string(36, '1') + "*\r\n";
    }
  }
  EXPECT_TRUE(text == want) << "file differs from the expected 312 lines";

  std::vector<std::string> lines = crlf_lines(text);
  ASSERT_EQ(lines.size(), 312u);
  EXPECT_EQ(lines[0], "NOTE      BLOCK A*");
  EXPECT_EQ(lines[1], "L00000 " + std::string(52, '1') + "*");
  EXPECT_EQ(lines[72], "L03692 " + std::string(52, '1') + "*");
  EXPECT_EQ(lines[74], "L03744 " + std::string(36, '1') + "*");
  EXPECT_EQ(lines[78], "NOTE      BLOCK B*");
  EXPECT_EQ(lines[79].substr(0, 7), "L03888 ");
  EXPECT_EQ(lines[306], "L15356 " + std::string(52, '1') + "*");
  EXPECT_EQ(lines[311], "L15516 " + std::string(36, '1') + "*");
}

TEST_F(buffer_test, jedec_writer_macrocell_fuse_position) {
  for (auto& row : the_program().fuse_map)
    for (auto& b : row) b = 0x0F;
  // Just the first of the four copies is cleared; columns 65 to 67 keep their ones. The writer
  // must therefore take the value from the first copy.
  the_program().fuse_map[60][64] &= 0xFB;  // macrocell fuse 3887 of block C: JEDEC fuse 11663
  ASSERT_TRUE(write_jedec_file("C:\\ONE.JED", {}));
  std::vector<std::string> lines = crlf_lines(read_file("ONE.JED"));
  ASSERT_EQ(lines.size(), 312u);
  for (const std::string& line : lines) {
    bool target = line.rfind("L11628 ", 0) == 0;
    // The search starts at 7, behind the fuse number, whose own zeros would otherwise match.
    EXPECT_EQ(line.find('0', 7) == std::string::npos, !target) << line;
    if (target) {
      EXPECT_EQ(line, "L11628 " + std::string(35, '1') + "0*");
    }
  }
}

TEST_F(buffer_test, jedec_write_then_read_restores_the_fuses) {
  // Random bytes stand for a MACH read: the four macrocell copies differ,
  // bits 4..7 are set, and the positions without fuses hold anything.
  std::mt19937 random(1234);
  std::uint8_t before[FUSE_ROWS][FUSE_ROW_STRIDE];
  for (int r = 0; r < FUSE_ROWS; ++r)
    for (int c = 0; c < FUSE_ROW_STRIDE; ++c) before[r][c] = the_program().fuse_map[r][c] = static_cast<std::uint8_t>(random());
  ASSERT_TRUE(write_jedec_file("C:\\TRIP.JED", {}));
  ASSERT_TRUE(read_jedec_file("C:\\TRIP.JED", no_fuse_outside()));

  for (int r = 0; r < FUSE_ROWS; ++r)
    for (int c = 0; c < FUSE_ROW_STRIDE; ++c) {
      // Reading presets the fuse columns to 0x0F, so the upper bits are lost, and so is whatever
      // stood in columns 0 to 3 and 68 to 71 of the macrocell rows, which are never written out. A
      // macrocell column falls back to the start of its group: column 6 takes the value of column
      // 4.
      std::uint8_t want;
      if (c >= FUSE_COLUMNS)
        want = before[r][c];
      else if (r < MACROCELL_FIRST_ROW)
        want = before[r][c] & 0x0F;
      else if (c >= 4 && c < 68)
        want = before[r][c - c % 4] & 0x0F;  // the first of the four copies
      else
        want = 0x0F;
      ASSERT_EQ(the_program().fuse_map[r][c], want) << "row " << r << " column " << c;
    }

  // A map that came from a JEDEC load survives a second round unchanged.
  std::uint8_t loaded[FUSE_ROWS][FUSE_ROW_STRIDE];
  std::memcpy(loaded, the_program().fuse_map, sizeof loaded);
  ASSERT_TRUE(write_jedec_file("C:\\TRIP2.JED", {}));
  ASSERT_TRUE(read_jedec_file("C:\\TRIP2.JED", no_fuse_outside()));
  EXPECT_EQ(std::memcmp(loaded, the_program().fuse_map, sizeof loaded), 0);
  // Both files match although the first map was random, because the first write already dropped
  // what the format cannot carry.
  EXPECT_EQ(read_file("TRIP.JED"), read_file("TRIP2.JED"));
}

TEST_F(buffer_test, jedec_writer_empties_an_existing_file_and_fails_cleanly) {
  // The new text is far shorter than 100000 bytes, so an 'x' would survive if the file were not
  // truncated. Saving an EPROM image behaves differently and keeps the old tail.
  write_file("OLD.JED", std::string(100000, 'x'));
  ASSERT_TRUE(write_jedec_file("C:\\OLD.JED", {}));
  EXPECT_EQ(read_file("OLD.JED").find('x'), std::string::npos);
  write_file("PLAIN.TXT", "x");
  EXPECT_FALSE(write_jedec_file("C:\\PLAIN.TXT\\X.JED", {}));
  EXPECT_FALSE(write_jedec_file("Q:\\NODRIVE.JED", {}));
}
