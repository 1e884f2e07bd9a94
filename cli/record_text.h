// What Intel HEX and Motorola S-records share: lines of hexadecimal byte
// pairs, read one line at a time, written with upper-case digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text, without their CR LF or LF; a last line without a line
// end counts too.
std::vector<std::string_view> split_lines(std::string_view text);

// The line with blanks and tabs around it removed.
std::string_view trim_blanks(std::string_view line);

// The bytes of an even run of hexadecimal digits (either case), or nothing
// when a character is not a digit or the count is odd.
std::optional<std::vector<std::uint8_t>> hex_bytes(std::string_view digits);

// Appends the byte as two upper-case hexadecimal digits.
void append_hex(std::string& out, std::uint8_t b);
