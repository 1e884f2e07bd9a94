/*
 * Turns S-record text into an image and image bytes back into S-records. Reading goes line by
 * line: form, length and checksum are checked before any data byte of the line reaches the image,
 * and the first fault ends the parse with its line number. Writing sends every record through one
 * helper, which works out length and checksum as it appends. A file that simply stops after its
 * data is refused on reading, so the writer closes its output with an end record.
 */
#include "cli/srecord.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/record_text.h"

namespace {

constexpr std::size_t WRITE_RECORD_BYTES = 16;
constexpr char HEADER_TEXT[] = "qx3";

format_error at_line(int line, const std::string& what) { return {line, what}; }

// The address width of each record type, 0 for S4, which does not exist.
constexpr int ADDRESS_BYTES[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

std::uint64_t big_endian(const std::uint8_t* b, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | b[i];
  return value;
}

// The length byte counts the address, the data and the checksum itself, so their total must not
// exceed 255. The checksum is the complement of the low byte of the sum of length, address and
// data. An S9 record with address 0 has length 3 and sum 03, hence S9030000FC.
void append_record(std::string& out, int type, std::uint64_t address, int address_bytes, const std::uint8_t* data,
                   std::size_t count) {
  const std::size_t length = static_cast<std::size_t>(address_bytes) + count + 1;
  std::uint8_t sum = static_cast<std::uint8_t>(length);
  out += 'S';
  out += static_cast<char>('0' + type);
  append_hex(out, static_cast<std::uint8_t>(length));
  for (int i = address_bytes - 1; i >= 0; --i) {
    const auto b = static_cast<std::uint8_t>(address >> (8 * i));
    append_hex(out, b);
    sum = static_cast<std::uint8_t>(sum + b);
  }
  for (std::size_t i = 0; i < count; ++i) {
    append_hex(out, data[i]);
    sum = static_cast<std::uint8_t>(sum + data[i]);
  }
  append_hex(out, static_cast<std::uint8_t>(~sum));
  out += '\n';
}

}  // namespace

std::optional<format_error> parse_srecord(std::string_view text, image_data& image) {
  image = image_data{};
  std::uint64_t data_records = 0;
  // Whether the last record was a count that agreed: srec_cat ends its
  // files there, without an end record.
  bool counted = false;
  bool ended = false;
  const std::vector<std::string_view> lines = split_lines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int line = static_cast<int>(n + 1);
    const std::string_view record = trim_blanks(lines[n]);
    // A lone 1A, the DOS end-of-file character, is passed over like a blank line, even after the
    // end record.
    if (record.empty() || record == "\x1A") continue;
    // A stray byte or line past the end is a file that is not what it seems.
    if (ended) return at_line(line, "text after the end record");
    if (record.size() < 2 || record[0] != 'S' || record[1] < '0' || record[1] > '9')
      return at_line(line, "not an S-record (no S and type digit)");
    const int type = record[1] - '0';
    const int address_bytes = ADDRESS_BYTES[type];
    if (address_bytes == 0) return at_line(line, "S4 is not a record type");
    const auto bytes = hex_bytes(record.substr(2));
    if (!bytes || bytes->empty()) return at_line(line, "not an S-record (bad hexadecimal digits)");
    const std::vector<std::uint8_t>& b = *bytes;
    const std::size_t length = b[0];
    // The first byte counts those after it, so a whole record has length + 1 bytes. Requiring room
    // for address and checksum also keeps the subtraction for count below from wrapping round.
    if (b.size() != length + 1 || length < static_cast<std::size_t>(address_bytes) + 1)
      return at_line(line, "record length does not match its byte count");
    std::uint8_t sum = 0;
    for (std::uint8_t x : b) sum = static_cast<std::uint8_t>(sum + x);
    // The last byte is the complement of the others' sum, so adding it too must give FF: 03 + 00 +
    // 00 + FC.
    if (sum != 0xFF) return at_line(line, "bad checksum");
    const std::uint64_t address = big_endian(b.data() + 1, address_bytes);
    const std::uint8_t* data = b.data() + 1 + address_bytes;
    const std::size_t count = length - static_cast<std::size_t>(address_bytes) - 1;
    switch (type) {
      case 1:
      case 2:
      case 3:
        for (std::size_t i = 0; i < count; ++i)
          if (auto earlier = image.put(address + i, data[i], line))
            return contradicting(address + i, data[i], line, *earlier, image);
        ++data_records;
        // Data after a count makes that count stale, so the file needs a new count or an end
        // record again.
        counted = false;
        break;
      case 5:
      case 6:
        // The count of data records so far: a line lost on the way shows.
        if (count != 0) return at_line(line, "a record count carries no data");
        if (address != data_records) {
          char what[96];
          std::snprintf(what, sizeof what, "record count %llu, but %llu data records before it",
                        static_cast<unsigned long long>(address), static_cast<unsigned long long>(data_records));
          return at_line(line, what);
        }
        counted = true;
        break;
      case 7:
      case 8:
      case 9: ended = true; break;
      default: break;  // S0, the header
    }
  }
  if (ended || counted) return std::nullopt;
  return format_error{0, "no end record S7, S8 or S9 and no record count after the last data (the file may be cut short)"};
}

std::string write_srecord(const std::uint8_t* bytes, std::size_t size, int min_address_bytes) {
  int address_bytes = std::max(2, min_address_bytes);
  // The limit is the last address, size - 1: 0x10000 bytes end at FFFF and still fit two address
  // bytes, while one byte more takes three.
  if (size > 0x10000) address_bytes = std::max(address_bytes, 3);
  if (size > 0x1000000) address_bytes = 4;
  // Two, three or four address bytes give S1, S2 or S3, and 10 minus that type gives the matching
  // end record S9, S8 or S7.
  const int data_type = address_bytes - 1;
  std::string out;
  append_record(out, 0, 0, 2, reinterpret_cast<const std::uint8_t*>(HEADER_TEXT), sizeof HEADER_TEXT - 1);
  std::uint64_t records = 0;
  for (std::size_t address = 0; address < size; address += WRITE_RECORD_BYTES, ++records)
    append_record(out, data_type, address, address_bytes, bytes + address, std::min(WRITE_RECORD_BYTES, size - address));
  // S5 holds a 16-bit count and S6 a 24-bit one. A larger count is left out, and the end record
  // alone closes the file.
  if (records <= 0xFFFF)
    append_record(out, 5, records, 2, nullptr, 0);
  else if (records <= 0xFFFFFF)
    append_record(out, 6, records, 3, nullptr, 0);
  append_record(out, 10 - data_type, 0, address_bytes, nullptr, 0);
  return out;
}
