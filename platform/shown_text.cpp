#include "platform/shown_text.h"

#include <cstdint>

#include "platform/utf8.h"

namespace platform {
namespace {

// The length of the valid, non-control UTF-8 character at the start of
// bytes, or 0.
std::size_t character_length(std::string_view bytes) {
  const std::size_t length = utf8_sequence_length(bytes);
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (length == 1 && (lead < 0x20 || lead == 0x7F)) return 0;
  // U+0080 to U+009F, C2 80 to C2 9F, are the C1 controls.
  if (length == 2 && lead == 0xC2 && static_cast<std::uint8_t>(bytes[1]) < 0xA0) return 0;
  return length;
}

}  // namespace

std::string shown_text(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    // A byte that starts no valid character is shown alone; the bytes
    // after it are looked at afresh, so "\xc2\x9b" shows as both.
    const std::size_t length = character_length(text);
    if (length > 0) {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(text[0]);
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
    text.remove_prefix(1);
  }
  return out;
}

}  // namespace platform
