// What a receiver makes of a byte sent at another rate or format: the
// sender's frame (start bit, data bits from the lowest, parity, stop bits)
// is sampled the way a UART samples, from the falling edge of a start bit,
// in the middle of each of its own bit times. A PC that does not program
// the module's 9600 bit/s, 8 data bits, no parity, one stop bit gets
// garbled bytes or nothing, as from a real module.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// A rate and the format bits of a line control register (bits 0-1 data
// bits - 5, bit 2 two stop bits, bit 3 parity, bit 4 even, bit 5 stick).
struct line_format {
  std::uint32_t baud = 9600;
  std::uint8_t line_control = 0x03;
  bool operator==(const line_format& other) const;
};

// 9600 bit/s, 8 data bits, no parity, one stop bit.
constexpr line_format MODULE_FORMAT{9600, 0x03};

// The bits a byte's frame lasts in the format.
int frame_bits(const line_format& format);

// The microseconds a byte's frame lasts on the line (a rate of 0 counts
// as 1 bit/s).
std::uint64_t frame_microseconds(const line_format& format);

// The bytes a receiver in format `to` takes from one byte sent in format
// `from` on an otherwise idle line: the byte itself when the formats agree,
// otherwise whatever the sampling yields (possibly nothing).
std::vector<std::uint8_t> reframe(std::uint8_t byte, const line_format& from, const line_format& to);

}  // namespace sim
