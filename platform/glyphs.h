// How a cell byte looks in a UTF-8 terminal: code page 437 glyphs for the
// frames (0xB0-0xDF) and the control and accented range (0x00-0x1F,
// 0x7F-0x9F), ISO-8859-1 for the other bytes from 0xA0, ASCII below.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The UTF-8 bytes of the glyph that shows byte.
std::string_view glyph_utf8(std::uint8_t byte);

}  // namespace platform
