// The EPROM commands: reads, blank test, programming, copy and comparison of
// the two sockets. Programming only clears bits, as on a real EPROM.
#include <algorithm>

#include "simulator/module_state.h"

namespace sim {

namespace {

constexpr std::uint32_t EPROM_BLOCK_BYTES = 256;

std::uint32_t word_of(const std::vector<std::uint8_t>& command) {
  return (command[2] << 8) | command[3];
}

// Rounds up to whole blocks: 256 bytes take 30 ms, 257 take 60, none take 0.
std::uint32_t block_work_ms(std::uint32_t count) {
  return (count + 255) / 256 * BLOCK_PROGRAM_MS;
}

// 'G', or 'B' and the first difference of the destination against the
// expected bytes over the first count addresses.
template <typename expected_at>
void compare(module_state& s, std::uint32_t count, expected_at expected, reply& r) {
  // The word can reach 65535, more than a chip holds; the cap keeps the index inside the
  // destination.
  count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(s.dest.size()));
  unsigned differing = 0;
  std::uint32_t first = 0;
  for (std::uint32_t a = 0; a < count; ++a) {
    // The counter moves only on a difference, so first is set just once, while the count is still
    // 0.
    if (s.dest[a] != expected(a) && differing++ == 0) first = a;
  }
  if (differing == 0) {
    r.bytes = {'G'};
    return;
  }
  add_mismatch(r, static_cast<std::uint8_t>(first >> 8), static_cast<std::uint8_t>(first),
               s.dest[first], expected(first), differing);
}

}  // namespace

reply eprom_command(module_state& s, const std::vector<std::uint8_t>& command) {
  reply r;
  const char op = static_cast<char>(command[1]);
  const std::uint32_t count = word_of(command);
  // The size is a power of two, so the mask wraps addresses: with 8192 bytes it is 0x1FFF, and
  // 0x2000 becomes 0.
  const std::uint32_t mask = s.eprom_mask();
  r.log = std::string{static_cast<char>(command[0]), op, ' '} + std::to_string(count);

  if (op == 'r') {
    const auto& chip = command[0] == 'X' ? s.source : s.dest;
    // Only a destination block read walks the chip; every other read is of
    // the chip from its start.
    const bool next_block = command[0] == 'Y' && count == EPROM_BLOCK_BYTES;
    const std::uint32_t from = next_block ? s.address : 0;
    unsigned sum = 0;
    // Room for the data, the sum and the two bytes of "OK".
    r.bytes.reserve(count + 3);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t b = chip[(from + i) & mask];
      r.bytes.push_back(b);
      sum += b;
    }
    // Moves on only after the loop, which counts from the old address.
    if (next_block) s.address = (s.address + count) & mask;
    s.add_sum(r, sum);
    s.add_ok(r);
  } else if (op == 'b') {
    const std::uint8_t blank = command[4];
    r.log += " " + hex_byte(blank);
    r.work_ms = EPROM_TEST_MS;
    compare(s, count, [blank](std::uint32_t) { return blank; }, r);
    // Replaces a 'G' with one difference at address 0, even though the byte found there equals the
    // blank value.
    if (s.opts.fault.dest_never_blank && r.bytes[0] == 'G')
      add_mismatch(r, 0, 0, s.dest[0], blank, 1);
  } else if (op == 'o') {
    const std::uint8_t fill = command[4];
    r.log += " " + hex_byte(fill);
    // The AND can clear bits but not set them: 0xF0 programmed with 0x3C leaves 0x30, and a fill
    // of 0xFF changes nothing.
    for (std::uint32_t i = 0; i < count; ++i) s.dest[(s.address + i) & mask] &= fill;
    s.address = (s.address + count) & mask;
    s.store_dest();
    r.work_ms = block_work_ms(count);
    s.add_ok(r);
  } else if (op == 'w') {
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      // The data follow the two letters and the word. classify() lets the command through only
      // when all count bytes are there.
      std::uint8_t b = command[4 + i];
      s.dest[(s.address + i) & mask] &= b;
      // Sums the bytes received, not what the chip holds afterwards, so the sum does not show a
      // bit that failed to return to 1.
      sum += b;
    }
    s.address = (s.address + count) & mask;
    s.store_dest();
    r.log += " sum=" + hex_byte(static_cast<std::uint8_t>(sum));
    r.work_ms = block_work_ms(count);
    s.add_sum(r, sum);
    s.add_ok(r);
  } else if (op == 'c') {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t a = (s.address + i) & mask;
      // Both sockets use the same block address, so a copy continues where the last programming
      // command stopped.
      s.dest[a] &= s.source[a];
    }
    s.address = (s.address + count) & mask;
    s.store_dest();
    r.work_ms = block_work_ms(count);
    s.add_ok(r);
  } else if (op == 'v') {
    r.work_ms = EPROM_TEST_MS;
    // Compares from address 0 whatever the block address is, and leaves that address alone.
    compare(s, count, [&s](std::uint32_t a) { return s.source[a]; }, r);
  }
  return r;
}

}  // namespace sim
