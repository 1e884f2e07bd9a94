// Sampling one frame at the receiver's rate and format.
#include "simulator/line_framing.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

int data_bits(std::uint8_t lcr) { return 5 + (lcr & 0x03); }
bool has_parity(std::uint8_t lcr) { return lcr & 0x08; }
int stop_bits(std::uint8_t lcr) { return lcr & 0x04 ? 2 : 1; }

// The levels of the frame, one per bit time: 0 start, data, parity, 1 stop.
std::vector<bool> frame_levels(std::uint8_t byte, std::uint8_t lcr) {
  std::vector<bool> levels{false};
  int ones = 0;
  for (int i = 0; i < data_bits(lcr); ++i) {
    bool bit = (byte >> i) & 1;
    ones += bit;
    levels.push_back(bit);
  }
  if (has_parity(lcr)) {
    bool even = lcr & 0x10;
    bool stick = lcr & 0x20;
    // Stick parity sends the inverse of the even bit; otherwise the bit
    // makes the count of ones odd or even.
    levels.push_back(stick ? !even : (even ? ones % 2 == 1 : ones % 2 == 0));
  }
  for (int i = 0; i < stop_bits(lcr); ++i) levels.push_back(true);
  return levels;
}

struct wire {
  std::vector<bool> levels;
  double bit_time;
  // Idle (mark) before and after the frame.
  bool at(double t) const {
    if (t < 0) return true;
    auto index = static_cast<std::size_t>(std::floor(t / bit_time));
    return index >= levels.size() || levels[index];
  }
  double end() const { return static_cast<double>(levels.size()) * bit_time; }
};

// The first falling edge at or after t: the wire changes only at the
// sender's bit boundaries. Negative when none is left.
double next_falling_edge(const wire& w, double t) {
  bool previous = w.at(t);
  for (auto k = static_cast<std::size_t>(std::ceil(t / w.bit_time)); k < w.levels.size(); ++k) {
    double edge = static_cast<double>(k) * w.bit_time;
    bool level = w.at(edge);
    if (previous && !level && edge >= t) return edge;
    previous = level;
  }
  return -1;
}

}  // namespace

bool line_format::operator==(const line_format& other) const {
  return baud == other.baud && (line_control & 0x3F) == (other.line_control & 0x3F);
}

int frame_bits(const line_format& format) {
  return 1 + data_bits(format.line_control) + (has_parity(format.line_control) ? 1 : 0) +
         stop_bits(format.line_control);
}

std::uint64_t frame_microseconds(const line_format& format) {
  return 1'000'000ull * static_cast<std::uint64_t>(frame_bits(format)) / std::max<std::uint32_t>(format.baud, 1);
}

std::vector<std::uint8_t> reframe(std::uint8_t byte, const line_format& from, const line_format& to) {
  if (from == to) return {byte};
  std::vector<std::uint8_t> taken;
  if (from.baud == 0 || to.baud == 0) return taken;
  const wire w{frame_levels(byte, from.line_control), 1.0 / from.baud};
  const double bit = 1.0 / to.baud;
  const int bits = data_bits(to.line_control);
  const int after_data = has_parity(to.line_control) ? 1 : 0;
  // The sender's start edge is the first falling edge, at 0.
  for (double edge = 0; edge >= 0;) {
    if (w.at(edge + 0.5 * bit)) {
      // A start bit gone by its middle is noise: look further on.
      edge = next_falling_edge(w, edge + 0.5 * bit);
      continue;
    }
    std::uint8_t value = 0;
    for (int i = 0; i < bits; ++i)
      if (w.at(edge + (1.5 + i) * bit)) value |= static_cast<std::uint8_t>(1u << i);
    // The byte is taken whatever its parity and stop bit say: the driver
    // never looks at the error bits.
    taken.push_back(value);
    double stop = edge + (1.5 + bits + after_data) * bit;
    if (stop >= w.end()) break;
    edge = next_falling_edge(w, stop);
  }
  return taken;
}

}  // namespace sim
