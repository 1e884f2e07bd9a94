// libFuzzer target for the Intel HEX reader: any text must be read without
// touching memory outside it, and the outcome must be the one a small
// reference model of the format, written here apart from the reader,
// gives: the same line refused, or the same image.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/intel_hex.h"
#include "tests/fuzz/record_model.h"

namespace {

using record_model::model_image;

// The model's outcome: nothing when the text reads, else the line of the
// first bad record, a record after the end one, or a byte given another
// value (0 when the end record is missing).
std::optional<int> model_read(std::string_view text, model_image& image) {
  std::uint64_t base = 0;
  bool ended = false;
  for (const auto& [line, record] : record_model::records_of(text)) {
    if (ended || record[0] != ':') return line;
    const auto b = record_model::pairs(record.substr(1));
    if (!b || b->size() < 5 || b->size() != 5u + (*b)[0]) return line;
    unsigned sum = 0;
    for (std::uint8_t x : *b) sum += x;
    if (sum % 256 != 0) return line;
    const unsigned count = (*b)[0], offset = (*b)[1] * 256u + (*b)[2], type = (*b)[3];
    const std::uint8_t* data = b->data() + 4;
    // End, extended segment, start segment, extended linear, start linear.
    const int lengths[] = {-1, 0, 2, 4, 2, 4};
    if (type > 5 || (lengths[type] >= 0 && count != static_cast<unsigned>(lengths[type]))) return line;
    if (type == 0)
      for (unsigned i = 0; i < count; ++i)
        if (!image.give(base + ((offset + i) & 0xFFFF), data[i])) return line;
    if (type == 1) ended = true;
    if (type == 2) base = (data[0] * 256u + data[1]) * 16u;
    if (type == 4) base = static_cast<std::uint64_t>(data[0] * 256u + data[1]) << 16;
  }
  if (ended) return std::nullopt;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // An odd first byte asks for the rest with every checksum made right.
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    text = record_model::with_checksums_fixed(text, 1, [](const std::vector<std::uint8_t>& bytes) {
      unsigned sum = 0;
      for (std::uint8_t b : bytes) sum += b;
      return static_cast<std::uint8_t>((-sum) & 0xFF);
    });
  image_data image;
  const std::optional<format_error> fault = parse_intel_hex(text, image);
  model_image model;
  const std::optional<int> model_fault = model_read(text, model);
  record_model::expect_same(fault, image, model_fault, model);
  return 0;
}
