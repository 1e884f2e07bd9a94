// Well-formed UTF-8, as the terminal texts and qx3's JSON both need it.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The length of the well-formed UTF-8 sequence at the start of text (no
// overlong forms, no surrogates, nothing past U+10FFFF), or 0; 1 for any
// ASCII byte, controls included.
std::size_t utf8_sequence_length(std::string_view text);

}  // namespace platform
