// The files that back the virtual chips: read at start (a missing file is
// created blank), written back after every change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/module.h"

namespace sim {

// Each returns the message of its failure, or nothing.
//
// Fills chip (already sized and blank) from the file at path; a missing
// file is created blank, a file of another size refused. label (the option
// key) starts the message.
std::optional<std::string> load_eprom(const std::string& path, const char* label, std::vector<std::uint8_t>& chip);
std::optional<std::string> store_eprom(const std::string& path, const std::vector<std::uint8_t>& chip);

std::optional<std::string> load_mach(const std::string& path, fuse_rows& fuses, bool& protect);
std::optional<std::string> store_mach(const std::string& path, const fuse_rows& fuses, bool protect);

}  // namespace sim
