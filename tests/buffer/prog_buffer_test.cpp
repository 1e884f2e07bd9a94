/*
 * Checks the shared buffer state without any files: its reset values, the checksum routine and the
 * line describing its content. The tests set the global state directly, call one function and
 * compare the result.
 */
#include "buffer_fixture.h"

#include <cstring>

TEST_F(buffer_test, start_state_is_all_zero_and_empty) {
  // Values other than zero in all four fields make sure that the reset really writes them. The
  // image starts as zeros, not as the 0xFF of a blank EPROM.
  std::memset(the_program().prog_buffer, 0x55, sizeof the_program().prog_buffer);
  std::memset(the_program().fuse_map, 0x55, sizeof the_program().fuse_map);
  the_program().buffer_checksum = 0x1234;
  the_program().buffer_kind = BUFFER_MACH;
  reset_program();
  for (int i = 0; i < PROG_BUFFER_SIZE; ++i) ASSERT_EQ(the_program().prog_buffer[i], 0) << "image byte " << i;
  for (int r = 0; r < FUSE_ROWS; ++r)
    for (int c = 0; c < FUSE_ROW_STRIDE; ++c) ASSERT_EQ(the_program().fuse_map[r][c], 0) << "fuse row " << r << " column " << c;
  EXPECT_EQ(the_program().buffer_checksum, 0);
  EXPECT_EQ(the_program().buffer_kind, BUFFER_EMPTY);
}

TEST_F(buffer_test, blank_image_checksums) {
  // Each blank byte adds 255, so n bytes sum to -n modulo 65536: 8192 gives 65536 - 8192 = 0xE000.
  // The sum has to restart at zero on each call, or the second row would include the first.
  const struct {
    std::int32_t bytes;
    std::uint16_t sum;
  } rows[] = {{8192, 0xE000}, {16384, 0xC000}, {32768, 0x8000}, {0, 0x0000}, {1, 0x00FF}};
  clear_prog_buffer();
  for (const auto& row : rows) {
    sum_prog_buffer(row.bytes);
    EXPECT_EQ(the_program().buffer_checksum, row.sum) << row.bytes << " bytes";
  }
}

TEST_F(buffer_test, buffer_line_texts) {
  const struct {
    std::int16_t kind;
    std::uint16_t checksum;
    const char* text;
  } rows[] = {
      {BUFFER_EPROM, 0x00AF, "FICHIER EPROM CHECKSUM : 00AF"},
      {BUFFER_EPROM, 0xE000, "FICHIER EPROM CHECKSUM : E000"},
      {BUFFER_MACH, 0xE000, "FICHIER MACH                  "},
      {BUFFER_EMPTY, 0xE000, "VIDE                          "},
  };
  for (const auto& row : rows) {
    the_program().buffer_kind = row.kind;
    the_program().buffer_checksum = row.checksum;
    EXPECT_EQ(buffer_line_text(), row.text) << "kind " << row.kind;
  }
}
