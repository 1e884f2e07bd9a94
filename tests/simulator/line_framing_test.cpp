// A byte sent at one rate or format, as a receiver at another samples it.
#include <gtest/gtest.h>

#include <vector>

#include "simulator/line_framing.h"

namespace {

using sim::line_format;
using sim::MODULE_FORMAT;

TEST(line_framing_test, the_receiver_samples_the_senders_frame) {
  struct row {
    const char* name;
    std::uint8_t byte;
    line_format from;
    line_format to;
    std::vector<std::uint8_t> taken;
  };
  const row rows[] = {
      {"same setting", 'H', MODULE_FORMAT, MODULE_FORMAT, {'H'}},
      {"parity bit and stop bits are not part of the match", 'H', {9600, 0x03}, {9600, 0xC3}, {'H'}},
      // The 7-bit sender's stop bit is read as bit 7.
      {"7 data bits to 8", 0x48, {9600, 0x02}, MODULE_FORMAT, {0xC8}},
      // Bit 7 (0) falls where the stop bit should be: a framing error, and
      // the byte is taken anyway.
      {"8 data bits to 7", 0x48, MODULE_FORMAT, {9600, 0x02}, {0x48}},
      // Each bit of the slow sender lasts two of the receiver's: its frame
      // holds two of them.
      {"4800 to 9600", 0x48, {4800, 0x03}, MODULE_FORMAT, {0x80, 0x98}},
      {"9600 to 4800", 0x48, MODULE_FORMAT, {4800, 0x03}, {0xFC}},
      // The frame is over before the slow receiver's middle of a start bit.
      {"9600 to 300", 0x00, MODULE_FORMAT, {300, 0x03}, {}},
      {"no rate", 'H', MODULE_FORMAT, {0, 0x03}, {}},
  };
  for (const row& r : rows) EXPECT_EQ(sim::reframe(r.byte, r.from, r.to), r.taken) << r.name;
}

TEST(line_framing_test, almost_every_byte_of_another_rate_comes_out_changed) {
  for (std::uint32_t rate : {1200u, 2400u, 4800u, 19200u, 38400u}) {
    int unchanged = 0;
    for (int b = 0; b < 256; ++b) {
      auto taken = sim::reframe(static_cast<std::uint8_t>(b), {rate, 0x03}, MODULE_FORMAT);
      unchanged += taken == std::vector<std::uint8_t>{static_cast<std::uint8_t>(b)};
    }
    // A few patterns survive by chance (0xFF at a double rate, say); a
    // command does not.
    EXPECT_LT(unchanged, 8) << rate;
  }
}

TEST(line_framing_test, frame_bits) {
  EXPECT_EQ(sim::frame_bits(MODULE_FORMAT), 10);
  EXPECT_EQ(sim::frame_bits({9600, 0x02}), 9);
  EXPECT_EQ(sim::frame_bits({9600, 0x1F}), 12);
}

}  // namespace
