// What the Intel HEX and S-record reference models share, written apart
// from the readers: the text's records, their bytes, and the image the
// data records build.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/image_data.h"

namespace record_model {

// The records of a text, each with its line number from 1: lines end at
// LF, one CR before it goes, blanks and tabs around a record go, and empty
// lines and a lone end-of-file character (0x1A) are no record.
struct record {
  int line;
  std::string text;
};

inline std::vector<record> records_of(std::string_view text) {
  std::vector<record> out;
  int line = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    ++line;
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n') ++end;
    std::string piece(text.substr(at, end - at));
    at = end + 1;
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.erase(0, 1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.pop_back();
    if (!piece.empty() && piece != "\x1A") out.push_back({line, piece});
  }
  return out;
}

// The bytes of a run of hexadecimal digit pairs; nothing when a character
// is no digit or one is left over.
inline std::optional<std::vector<std::uint8_t>> pairs(const std::string& digits) {
  static const std::string DIGITS = "0123456789abcdef";
  std::vector<std::uint8_t> bytes;
  if (digits.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    int value = 0;
    for (char c : digits.substr(i, 2)) {
      const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
      const std::size_t digit = DIGITS.find(lower);
      if (digit == std::string::npos) return std::nullopt;
      value = value * 16 + static_cast<int>(digit);
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

// The text with the last digit pair of every record that is all digit
// pairs after its first prefix_length characters made the right checksum,
// so that the fuzzer reaches past the checksum test: checksum(bytes before
// it) gives the pair's value.
template <typename Checksum>
std::string with_checksums_fixed(std::string_view text, std::size_t prefix_length, Checksum checksum) {
  std::string out(text);
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::size_t stop = end;
    if (stop > start && out[stop - 1] == '\r') --stop;
    if (stop >= start + prefix_length + 2) {
      const auto bytes = pairs(out.substr(start + prefix_length, stop - start - prefix_length));
      if (bytes) {
        static const char DIGITS[] = "0123456789ABCDEF";
        const std::uint8_t sum = checksum(std::vector<std::uint8_t>(bytes->begin(), bytes->end() - 1));
        out[stop - 2] = DIGITS[sum >> 4];
        out[stop - 1] = DIGITS[sum & 0x0F];
      }
    }
    start = end + 1;
  }
  return out;
}

// The image as the data records leave it, every address kept apart.
struct model_image {
  std::map<std::uint64_t, std::uint8_t> data;

  // Takes the byte; false when an earlier record gave the address another
  // value, which is refused where the reader keeps the address (below the
  // largest EPROM).
  bool give(std::uint64_t address, std::uint8_t value) {
    const auto [at, fresh] = data.emplace(address, value);
    if (fresh || at->second == value) return true;
    if (address < static_cast<std::uint64_t>(PROG_BUFFER_SIZE)) return false;
    at->second = value;
    return true;
  }

  // The reader's image: addresses from 0 up to the highest one below the
  // largest EPROM that holds data, 0xFF elsewhere; end one past the highest.
  image_data as_image() const {
    image_data image;
    for (const auto& [address, value] : data) {
      image.end = address + 1;
      if (address < static_cast<std::uint64_t>(PROG_BUFFER_SIZE)) {
        image.bytes.resize(address + 1, 0xFF);
        image.bytes[address] = value;
      }
    }
    return image;
  }
};

// The reader's outcome against the model's: the same line refused (0 for
// none of them), or the same image; anything else ends the run.
inline void expect_same(const std::optional<format_error>& fault, const image_data& image,
                        std::optional<int> model_fault, const model_image& model) {
  if (fault.has_value() != model_fault.has_value()) std::abort();
  if (fault) {
    if (fault->line != *model_fault || fault->what.empty()) std::abort();
    return;
  }
  const image_data expected = model.as_image();
  if (image.bytes != expected.bytes || image.end != expected.end) std::abort();
}

}  // namespace record_model
