/*
 * Splits text into lines, trims blanks, and converts hex digits to bytes and back. The returned
 * views point into the caller's text, which must outlive them.
 */
#include "cli/record_text.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // No newline was found, so this was the last line. Text ending in a newline adds no empty
    // line: "a\nb\n" gives a and b.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trim_blanks(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

std::optional<std::vector<std::uint8_t>> hex_bytes(std::string_view digits) {
  // An odd count leaves half a byte and is refused, while empty input gives an empty vector, not a
  // refusal.
  if (digits.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = hex_digit(digits[i]);
    const int low = hex_digit(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

void append_hex(std::string& out, std::uint8_t b) {
  static const char DIGITS[] = "0123456789ABCDEF";
  // The high half goes first: 0x3F appends 3, then F.
  out += DIGITS[b >> 4];
  out += DIGITS[b & 0x0F];
}
