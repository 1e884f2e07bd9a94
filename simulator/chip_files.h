// The files that back the virtual chips: read at start (a missing file is
// created blank), written back after every change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/module.h"

namespace sim {

// Fills chip (already sized and blank) from the file at path; a missing
// file is created blank, a file of another size refused. label (the option
// key) starts the message.
bool load_eprom(const std::string& path, const char* label, std::vector<std::uint8_t>& chip,
                std::string& error);
bool store_eprom(const std::string& path, const std::vector<std::uint8_t>& chip,
                 std::string& error);

bool load_mach(const std::string& path, fuse_rows& fuses, bool& protect, std::string& error);
bool store_mach(const std::string& path, const fuse_rows& fuses, bool protect,
                std::string& error);

}  // namespace sim
