/*
 * Adds single bytes to an image; end is raised before the size check, so dropped bytes still
 * count.
 */
#include "cli/image_data.h"

void image_data::put(std::uint64_t address, std::uint8_t value) {
  if (address + 1 > end) end = address + 1;
  if (address >= static_cast<std::uint64_t>(PROG_BUFFER_SIZE)) return;
  if (address >= bytes.size()) bytes.resize(address + 1, 0xFF);
  bytes[address] = value;
}
