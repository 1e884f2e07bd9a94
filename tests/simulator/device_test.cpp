// The virtual chips behave as real ones: programming only clears bits, the
// MACH erases to 0x0F and hides its fuses once protected, and a MACH copied
// from a converted image verifies against it.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/simulator/sim_test_support.h"

using namespace std::string_literals;
using sim_test::pc_side;
using sim_test::shown;

namespace {

// The count 01 00 is 256, high byte first, and must match the number of data bytes that follow.
std::string block_write(std::uint8_t value) {
  return "Yw\x01\x00"s + std::string(256, static_cast<char>(value));
}

TEST(sim_devices_test, eprom_programming_only_clears_bits) {
  pc_side pc;
  // M0 returns to address 0 before each block, so both fall on the same 256 bytes: 0x0F and 0xF0
  // have no bit in common, which leaves 0x00.
  pc.send("M0" + block_write(0x0F) + "M0" + block_write(0xF0) + "M0" + "Yr\x00\x01"s);
  std::string all = pc.take_all();
  EXPECT_EQ(pc.m->destination()[0], 0x00);
  EXPECT_EQ(pc.m->destination()[255], 0x00);
  EXPECT_EQ(pc.m->destination()[256], 0xFF);
  EXPECT_EQ(shown(all.substr(all.size() - 4)), shown("\x00\x00OK"s));  // byte and sum
}

TEST(sim_devices_test, copy_programs_the_destination_from_the_source) {
  pc_side pc;
  for (std::size_t a = 0; a < pc.m->source().size(); ++a)
    pc.m->source()[a] = static_cast<std::uint8_t>(a * 7);
  pc.m->destination()[300] = 0x00;
  std::string commands = "M0";
  // 128 blocks of 256 bytes cover all 32768 addresses of the default chip.
  for (int k = 0; k < 128; ++k) commands += "Yc\x01\x00"s;
  pc.send(commands + "Yv\x80\x00"s);
  std::string all = pc.take_all();
  // Address 300 had been programmed to 0 and cannot take the source's byte.
  EXPECT_EQ(shown(all.substr(all.size() - 6)), shown("B\x01\x2C\x00\x34\x01"s));
  // Writes the chip's memory directly, past the rule that programming only clears bits, to remove
  // the one difference.
  pc.m->destination()[300] = static_cast<std::uint8_t>(300 * 7);
  pc.send("Yv\x80\x00"s);
  EXPECT_EQ(pc.take_all().back(), 'G');
}

TEST(sim_devices_test, mach_erase_program_and_protection) {
  pc_side pc;
  std::string map(sim::MACH_ROWS * sim::MACH_COLUMNS, '\x0F');
  map[0] = 0x0E;
  map[sim::MACH_COLUMNS * 60 + 71] = 0x03;
  pc.send("Zw" + map + "Zb");
  // Skips the echoed Zw, the echoed map, the sum with OK, and the echoed Zb, which leaves the
  // blank test's answer.
  std::string reply = pc.take_all().substr(2 + map.size() + 3 + 2);
  // Row 0, column 0 holds 0x0E instead of 0x0F; the final 2 counts both fuses changed above.
  EXPECT_EQ(shown(reply), shown("B\x00\x00\x0E\x0F\x02"s));
  EXPECT_EQ(pc.m->mach_fuses()[60][71], 0x03);

  pc.send("Zp1Zr");
  // Skips Zp1OK and the echo of Zr. A protected chip reads as zeros, with a sum of 0 to match.
  std::string read = pc.take_all().substr(5 + 2);
  EXPECT_EQ(shown(read), shown(std::string(4392, '\0') + "\x00OK"s));
  EXPECT_TRUE(pc.m->mach_protected());
  pc.send("Zb");
  EXPECT_EQ(pc.take_all().substr(2, 1), "B");  // the test looks at the fuses

  // Erasing also lifts the protection, so the read that follows shows the real 0x0F fuses again.
  pc.send("Z0ZbZr");
  std::string after = pc.take_all();
  EXPECT_FALSE(pc.m->mach_protected());
  EXPECT_EQ(shown(after.substr(0, 7)), "Z0OKZbG");
  EXPECT_EQ(after.substr(9, 4392), std::string(4392, '\x0F'));
}

// An image laid out as the JEDEC-to-EPROM conversion lays it out.
std::vector<std::uint8_t> converted_image(const sim::fuse_rows& map, char flag) {
  std::vector<std::uint8_t> image(32768, 0xFF);
  const char* header = "ORMEK SYS JEDEC EPROM MACH 130/131 VERSION 01.00";
  // Copies exactly the 48 characters of the text, without its terminating NUL; the next two bytes
  // are set separately.
  std::memcpy(image.data(), header, 48);
  image[48] = 0;
  image[49] = 0;
  // Each row takes 144 bytes and holds every fuse twice: even offsets run up the columns, odd ones
  // down. Row 1 starts at 194 with column 0, and 195 holds column 71. The 61 rows end at 50 + 61 *
  // 144 = 8834, where the P goes.
  for (int r = 0; r < sim::MACH_ROWS; ++r)
    for (int j = 0; j < sim::MACH_COLUMNS; ++j) {
      image[50 + 144 * r + 2 * j] = map[r][j];
      image[51 + 144 * r + 2 * j] = map[r][71 - j];
    }
  image[8834] = 'P';
  image[8835] = static_cast<std::uint8_t>(flag);
  return image;
}

TEST(sim_devices_test, mach_copied_from_a_converted_image_verifies) {
  sim::fuse_rows map;
  for (int r = 0; r < sim::MACH_ROWS; ++r)
    for (int c = 0; c < sim::MACH_COLUMNS; ++c) map[r][c] = static_cast<std::uint8_t>((r * 3 + c) & 0x0F);
  for (char flag : {'0', '2'}) {
    pc_side pc;
    pc.m->source() = converted_image(map, flag);
    pc.send("ZiZ0ZiZcZiZv");
    EXPECT_EQ(shown(pc.take_all()), "ZiOKZ0OKZiOKZcOKZiOKZvG") << "flag " << flag;
    // Compares the fuses directly, since with flag 2 the chip is protected and a read over the
    // line would give zeros.
    EXPECT_EQ(pc.m->mach_fuses(), map) << "flag " << flag;
    EXPECT_EQ(pc.m->mach_protected(), flag == '2');
  }
}

TEST(sim_devices_test, mach_compare_reports_the_first_differing_fuse) {
  sim::fuse_rows map;
  for (auto& row : map) row.fill(0x0F);
  pc_side pc;
  pc.m->source() = converted_image(map, '0');
  pc.m->mach_fuses()[2][40] = 0x07;
  pc.send("Zv");
  // Row 2, column 40 (0x28), the chip's 0x07, the image's 0x0F, and one difference in all.
  EXPECT_EQ(shown(pc.take_all()), shown("ZvB\x02\x28\x07\x0F\x01"s));
}

}  // namespace
