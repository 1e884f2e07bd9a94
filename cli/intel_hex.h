// Intel HEX: data (00), end-of-file (01), extended segment address (02),
// start segment address (03), extended linear address (04) and start
// linear address (05) records, every checksum verified.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/image_data.h"

// The image the text describes, or the first fault with its line number.
std::optional<format_error> parse_intel_hex(std::string_view text, image_data& image);

// Bytes 0..size-1 as data records of 16 bytes, with an extended linear
// address record before each 64 KiB past the first, and the end record.
std::string write_intel_hex(const std::uint8_t* bytes, std::size_t size);
