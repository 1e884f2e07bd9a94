// Motorola S-records: the S0 header, S1/S2/S3 data with 16-, 24- and 32-bit
// addresses, the S5/S6 record count and the S7/S8/S9 end records, every
// checksum verified.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/image_data.h"

std::optional<format_error> parse_srecord(std::string_view text, image_data& image);

// Bytes 0..size-1 as data records of 16 bytes, with the narrowest address
// that reaches the end but never narrower than min_address_bytes (2, 3 or
// 4); the header, the record count and the matching end record.
std::string write_srecord(const std::uint8_t* bytes, std::size_t size, int min_address_bytes);
