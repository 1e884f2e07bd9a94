/*
 * Checks the conversion of a loaded fuse map into an EPROM image, byte by byte. A JEDEC file is
 * loaded first, since convert_jedec_to_eprom works on the map in the shared program state and
 * refuses any other kind of buffer. The expected image is built independently from fixed
 * addresses, then compared along with checksum, kind and status.
 */
#include "buffer/buffer_files.h"
#include "buffer_fixture.h"

#include <cstring>

namespace {

// Layout: 48 header characters, two zero bytes, 61 rows of 144 fuse bytes at 50 to 8833, then 'P'
// and the protection flag, with 0xFF behind. In row r, column c is stored twice, at 50 + 144r + 2c
// and, in mirrored order, at 50 + 144r + 2(71 - c) + 1. Row 60, column 4 thus lands at 8698 and
// 8825.
std::vector<std::uint8_t> expected_image(char protection) {
  std::vector<std::uint8_t> image(PROG_BUFFER_SIZE, 0xFF);
  const char header[] = "ORMEK SYS JEDEC EPROM MACH 130/131 VERSION 01.00";
  std::memcpy(image.data(), header, 48);
  image[48] = 0;
  image[49] = 0;
  std::fill(image.begin() + 50, image.begin() + 8834, 0x0F);
  // Fuse 0 of block A: row 0, column 0, even byte of pair 0, odd byte of pair 71.
  image[50] = 0x0E;
  image[193] = 0x0E;
  // Macrocell fuse 3752 of block B: row 60, columns 4..7.
  for (int a : {8698, 8700, 8702, 8704, 8819, 8821, 8823, 8825}) image[a] = 0x0D;
  image[8834] = 'P';
  image[8835] = static_cast<std::uint8_t>(protection);
  return image;
}

}  // namespace

TEST_F(buffer_test, conversion_exact_image) {
  write_file("TWO.JED", "L00000 0*\r\nL07640 0*\r\n");
  platform::script_keys("C:\\TWO.JED\r");
  load_jedec_file();
  ASSERT_EQ(the_program().buffer_kind, BUFFER_MACH);
  std::uint8_t map_before[FUSE_ROWS][FUSE_ROW_STRIDE];
  std::memcpy(map_before, the_program().fuse_map, sizeof map_before);

  // A single key answers the protection question, without Enter. The letter o in either case gives
  // '2'; N and a bare Enter give '0'.
  const struct {
    const char* key;
    char flag;
  } answers[] = {{"N", '0'}, {"o", '2'}, {"O", '2'}, {"\r", '0'}};
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.key);
    // The previous round left the kind at BUFFER_EPROM, which the conversion would refuse.
    the_program().buffer_kind = BUFFER_MACH;
    platform::script_keys(answer.key);
    convert_jedec_to_eprom();
    std::vector<std::uint8_t> want = expected_image(answer.flag);
    for (int i = 0; i < PROG_BUFFER_SIZE; ++i) ASSERT_EQ(the_program().prog_buffer[i], want[i]) << "address " << i;
    std::uint16_t sum = 0;
    for (std::uint8_t b : want) sum = static_cast<std::uint16_t>(sum + b);
    EXPECT_EQ(the_program().buffer_checksum, sum);
    EXPECT_EQ(the_program().buffer_kind, BUFFER_EPROM);
    EXPECT_TRUE(status_shows("FICHIER JEDEC CONVERTI EN EPROM"));
    EXPECT_EQ(std::memcmp(map_before, the_program().fuse_map, sizeof map_before), 0) << "the map is left alone";
    EXPECT_EQ(platform::keys_waiting(), 0);
  }
}

TEST_F(buffer_test, conversion_refused_unless_the_buffer_is_a_fuse_map) {
  const std::int16_t kinds[] = {BUFFER_EPROM, BUFFER_EMPTY};
  for (std::int16_t kind : kinds) {
    SCOPED_TRACE(kind);
    platform::reset_console();
    std::memset(the_program().prog_buffer, 0x77, sizeof the_program().prog_buffer);
    the_program().buffer_checksum = 0x1111;
    the_program().buffer_kind = kind;
    platform::script_keys("o");
    convert_jedec_to_eprom();
    EXPECT_TRUE(status_shows("LE BUFFER N EST PAD DE TYPE JEDEC"));
    EXPECT_EQ(platform::keys_waiting(), 0) << "the error box took the key";
    EXPECT_EQ(the_program().prog_buffer[0], 0x77);
    // Address 8835 holds the protection flag in a finished image, so together with byte 0 it shows
    // that neither end was written.
    EXPECT_EQ(the_program().prog_buffer[8835], 0x77);
    EXPECT_EQ(the_program().buffer_checksum, 0x1111);
    EXPECT_EQ(the_program().buffer_kind, kind);
  }
}
