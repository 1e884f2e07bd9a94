// The JEDEC checks the fuse-file reader leaves out: the fuse count QF, the
// fuse checksum C (over the map the reader built, so a fuse placed anywhere
// but where the file means shows) and the transmission checksum after ETX.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int MACH_FUSES = 4 * 3888;

// The JEDEC fuse checksum of fuse_map: the 16-bit sum of the 8-bit words
// made of fuses 0-7, 8-15, ..., fuse 0 in bit 0 of the first word.
std::uint16_t fuse_map_checksum();

// The refusal of a file whose fields disagree with the map or its own
// bytes, or nothing. Absent fields, and a transmission checksum of 0000
// (which the format reserves for "not computed"), are not checked.
std::optional<std::string> check_jedec_fields(std::string_view file);
