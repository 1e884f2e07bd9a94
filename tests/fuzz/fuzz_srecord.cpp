// libFuzzer target for the S-record reader: any text must be read without
// touching memory outside it, and the outcome must be the one a small
// reference model of the format, written here apart from the reader,
// gives: the same line refused, or the same image.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/srecord.h"
#include "tests/fuzz/record_model.h"

namespace {

using record_model::model_image;

// The model's outcome: nothing when the text reads, else the line of the
// first bad record, a record after the end one, or a byte given another
// value (0 when neither an end record nor a count after the last data
// record comes).
std::optional<int> model_read(std::string_view text, model_image& image) {
  std::uint64_t data_records = 0;
  bool ended = false, counted = false;
  for (const auto& [line, record] : record_model::records_of(text)) {
    if (ended) return line;
    if (record.size() < 2 || record[0] != 'S' || record[1] < '0' || record[1] > '9' || record[1] == '4')
      return line;
    const int type = record[1] - '0';
    // S0 S1 S5 S9 carry 2 address bytes, S2 S6 S8 3, S3 S7 4.
    const std::size_t address_bytes = type == 2 || type == 6 || type == 8 ? 3 : type == 3 || type == 7 ? 4 : 2;
    const auto b = record_model::pairs(record.substr(2));
    // The length byte counts the address, the data and the checksum.
    if (!b || b->empty() || b->size() != 1u + (*b)[0] || (*b)[0] < address_bytes + 1) return line;
    unsigned sum = 0;
    for (std::uint8_t x : *b) sum += x;
    if (sum % 256 != 0xFF) return line;
    std::uint64_t address = 0;
    for (std::size_t i = 1; i <= address_bytes; ++i) address = address * 256 + (*b)[i];
    const std::size_t data_start = 1 + address_bytes, data_end = b->size() - 1;
    if (type >= 1 && type <= 3) {
      for (std::size_t i = data_start; i < data_end; ++i)
        if (!image.give(address + (i - data_start), (*b)[i])) return line;
      ++data_records;
      counted = false;
    }
    if (type == 5 || type == 6) {
      if (data_end != data_start || address != data_records) return line;
      counted = true;
    }
    if (type >= 7) ended = true;
  }
  if (ended || counted) return std::nullopt;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // An odd first byte asks for the rest with every checksum made right.
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    text = record_model::with_checksums_fixed(text, 2, [](const std::vector<std::uint8_t>& bytes) {
      unsigned sum = 0;
      for (std::uint8_t b : bytes) sum += b;
      return static_cast<std::uint8_t>(~sum & 0xFF);
    });
  image_data image;
  const std::optional<format_error> fault = parse_srecord(text, image);
  model_image model;
  const std::optional<int> model_fault = model_read(text, model);
  record_model::expect_same(fault, image, model_fault, model);
  return 0;
}
