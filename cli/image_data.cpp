/*
 * Collects the bytes a file gives, with the line each came from, so that a second, different value
 * for an address can be refused with both lines named.
 */
#include "cli/image_data.h"

#include <algorithm>
#include <cstdio>

// line must not be 0, which marks an address not given. Repeating the same value is accepted and
// records the later line. Address 0x9000 is past the buffer: nothing is stored, but end becomes
// 0x9001.
std::optional<int> image_data::put(std::uint64_t address, std::uint8_t value, int line) {
  if (address < static_cast<std::uint64_t>(PROG_BUFFER_SIZE)) {
    if (address >= bytes.size()) {
      bytes.resize(address + 1, 0xFF);
      given_at.resize(address + 1, 0);
    }
    if (given_at[address] != 0 && bytes[address] != value) return given_at[address];
    bytes[address] = value;
    given_at[address] = line;
  }
  end = std::max(end, address + 1);
  if (value != 0xFF) fill_end = std::max(fill_end, address + 1);
  return std::nullopt;
}

std::size_t image_data::given_below(std::size_t limit) const {
  const std::size_t stop = std::min(limit, given_at.size());
  return static_cast<std::size_t>(std::count_if(given_at.begin(), given_at.begin() + static_cast<long>(stop),
                                                [](int line) { return line != 0; }));
}

// Call it after put has returned the earlier line: the address is then within image.bytes, which
// still holds the earlier value.
format_error contradicting(std::uint64_t address, std::uint8_t value, int line, int earlier_line,
                           const image_data& image) {
  char what[120];
  std::snprintf(what, sizeof what, "address 0x%04llX given 0x%02X here and 0x%02X at line %d",
                static_cast<unsigned long long>(address), value, image.bytes[address], earlier_line);
  return {line, what};
}
