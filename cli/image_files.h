// EPROM images in files: raw binary, Intel HEX or Motorola S-records, told
// apart by their content when read and chosen by the name's extension when
// written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/image_data.h"

enum class image_format { RAW, INTEL_HEX, SREC, TEXT };

// HEX when the first line starts with ':', S-records when it starts with
// 'S' and a digit, each only when the whole file is text; other text with
// '*'-ended fields is TEXT (a JEDEC file), which no EPROM command takes;
// the rest is raw.
image_format detect_image_format(std::string_view content);

// By extension: .hex .ihx .ihex .mcs for HEX; .s19 .s28 .s37 .srec .mot
// .s .sx .exo for S-records (.s28 and .s37 keep 24- and 32-bit addresses);
// anything else raw.
image_format output_image_format(const std::string& path, int& srec_address_bytes);

// The file's image; the one-line reason (with the line number for a bad
// record) when it cannot be read.
std::optional<std::string> read_image_file_any(const std::string& path, image_data& image);

// Bytes 0..size-1 in the format the name asks for; false when the file
// could not be written.
bool write_image_file_as(const std::string& path, const std::uint8_t* bytes, std::size_t size);

// "27256: 32768 bytes" refusal of an image whose data reaches beyond the
// chip, or nothing when it fits.
std::optional<std::string> image_fits(const image_data& image, std::size_t chip_bytes, const char* chip_name);
