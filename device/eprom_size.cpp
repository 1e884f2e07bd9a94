/*
 * Turns the type number reported by the module into a row of a constant table, which gives the
 * operations their byte count, block count and title name. Type 2, for example, gives 16384 bytes
 * in 64 blocks. The returned pointer stays valid for the whole run.
 */
#include "device/eprom_size.h"

#include "device/eprom_ops.h"
#include "link/link.h"
#include "link/module.h"

namespace {

// Indexed by eprom_type - 1.
constexpr eprom_size SIZES[] = {
    {8192, 8192 / EPROM_BLOCK, "2764"},
    {16384, 16384 / EPROM_BLOCK, "27128"},
    {32768, 32768 / EPROM_BLOCK, "27256"},
};

}  // namespace

std::span<const eprom_size> known_eprom_sizes() { return SIZES; }

const eprom_size* ask_eprom_size() {
  const std::int16_t type = query_eprom_type();
  if (type < 1 || type > 3) {
    comm_error();
    return nullptr;
  }
  return &SIZES[type - 1];
}

std::string eprom_title(const char* text, const eprom_size& size) {
  return std::string(text) + " " + size.name;
}
