// EPROM images in files: raw binary, Intel HEX or Motorola S-records, in the
// format the name's extension tells or --format names, the content then
// checked against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/image_data.h"

enum class image_format { RAW, INTEL_HEX, SREC, TEXT };

// What the content looks like: HEX when the first line starts with ':',
// S-records when it starts with 'S' and a digit, each only when the whole
// file is text; other text with '*'-ended fields is TEXT (a JEDEC file);
// the rest is raw.
image_format detect_image_format(std::string_view content);

// The format --format names: hex, srec, bin or jedec (TEXT).
std::optional<image_format> format_named(std::string_view name);

// By extension, in any case: .hex .ihx .ihex .mcs for HEX; .s19 .s28 .s37
// .srec .mot .s .sx .exo for S-records; .bin .rom .img raw; .jed TEXT;
// nothing for any other name.
std::optional<image_format> format_of_extension(const std::string& path);

// The image of the file ("-" for standard input) in the forced format or
// the one its extension tells; the one-line reason (with the line number
// for a bad record) when it cannot be read, holds no data, or its name
// tells no format.
std::optional<std::string> read_image_input(const std::string& path, std::optional<image_format> forced,
                                            image_data& image);

// The format an output is written in: the forced one, else the extension's,
// else raw.
image_format output_format(const std::string& path, std::optional<image_format> forced);

// Bytes 0..size-1 as the file's text in the format; S-records keep 24- and
// 32-bit addresses for .s28 and .s37.
std::string image_text(image_format format, const std::string& path, const std::uint8_t* bytes, std::size_t size);

// "data up to address 0x2000, beyond the 8192 bytes of a 2764" refusal of
// an image whose data reaches beyond the chip with a byte that is not 0xFF,
// or nothing when it fits.
std::optional<std::string> image_fits(const image_data& image, std::size_t chip_bytes, const char* chip_name);

// What the result line says of an image that reaches past the chip with
// 0xFF only: those bytes are left out.
std::optional<std::string> fill_past_chip(const image_data& image, std::size_t chip_bytes);
