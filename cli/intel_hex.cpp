/*
 * Reads Intel HEX text into an image and writes bytes back as such text. The parser takes one
 * record per line and checks its digits, length, checksum and type, in that order, before using
 * its data. A base address set by the extended records carries over from line to line until the
 * next one replaces it. The writer goes through append_record for each record, which works out the
 * checksum the parser verifies.
 */
#include "cli/intel_hex.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/record_text.h"

namespace {

// START_LINEAR must stay the highest value: the parser calls any type above it unknown.
enum record_type : std::uint8_t {
  DATA = 0x00,
  END_OF_FILE = 0x01,
  EXTENDED_SEGMENT = 0x02,
  START_SEGMENT = 0x03,
  EXTENDED_LINEAR = 0x04,
  START_LINEAR = 0x05,
};

// 16 divides 64 KiB evenly, so a written record does not cross a 64 KiB boundary, where its 16-bit
// address would wrap.
constexpr std::size_t WRITE_RECORD_BYTES = 16;

format_error at_line(int line, const std::string& what) { return {line, what}; }

std::string type_text(std::uint8_t type) {
  char text[40];
  std::snprintf(text, sizeof text, "unknown record type %02X", type);
  return text;
}

// The length of the data a record of this type must carry, or -1 when any
// length goes.
int fixed_length(std::uint8_t type) {
  switch (type) {
    case END_OF_FILE: return 0;
    case EXTENDED_SEGMENT:
    case EXTENDED_LINEAR: return 2;
    case START_SEGMENT:
    case START_LINEAR: return 4;
    default: return -1;
  }
}

// The count must fit in one byte. With a count of 0 data is not read and may be null, as for the
// end record.
void append_record(std::string& out, std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                   std::size_t count) {
  std::uint8_t sum = static_cast<std::uint8_t>(count + (address >> 8) + (address & 0xFF) + type);
  out += ':';
  append_hex(out, static_cast<std::uint8_t>(count));
  append_hex(out, static_cast<std::uint8_t>(address >> 8));
  append_hex(out, static_cast<std::uint8_t>(address & 0xFF));
  append_hex(out, type);
  for (std::size_t i = 0; i < count; ++i) {
    append_hex(out, data[i]);
    sum = static_cast<std::uint8_t>(sum + data[i]);
  }
  // The two's complement brings the sum of all the record's bytes to 0 modulo 256. The end record
  // sums to 01, so it closes with FF: ":00000001FF".
  append_hex(out, static_cast<std::uint8_t>(-sum));
  out += '\n';
}

}  // namespace

std::optional<format_error> parse_intel_hex(std::string_view text, image_data& image) {
  image = image_data{};
  // Data addresses are the base plus the record's 16-bit offset, which wraps
  // within its 64 KiB as the format defines.
  std::uint64_t base = 0;
  bool ended = false;
  const std::vector<std::string_view> lines = split_lines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int line = static_cast<int>(n + 1);
    const std::string_view record = trim_blanks(lines[n]);
    if (record.empty() || record == "\x1A") continue;
    // A stray byte or line past the end is a file that is not what it seems.
    if (ended) return at_line(line, "text after the end-of-file record");
    if (record.front() != ':') return at_line(line, "not an Intel HEX record (no ':')");
    const auto bytes = hex_bytes(record.substr(1));
    // Five bytes is the shortest record: count, two address bytes, type and checksum.
    if (!bytes || bytes->size() < 5) return at_line(line, "not an Intel HEX record (bad hexadecimal digits)");
    const std::vector<std::uint8_t>& b = *bytes;
    const std::size_t count = b[0];
    if (b.size() != count + 5) return at_line(line, "record length does not match its byte count");
    std::uint8_t sum = 0;
    for (std::uint8_t x : b) sum = static_cast<std::uint8_t>(sum + x);
    if (sum != 0) return at_line(line, "bad checksum");
    const std::uint16_t offset = static_cast<std::uint16_t>(b[1] << 8 | b[2]);
    const std::uint8_t type = b[3];
    const std::uint8_t* data = b.data() + 4;
    const int expected = fixed_length(type);
    if (type > START_LINEAR) return at_line(line, type_text(type));
    // Past this check an extended address record has its two bytes, so the switch can read data[0]
    // and data[1].
    if (expected >= 0 && static_cast<int>(count) != expected) return at_line(line, "wrong length for its record type");
    switch (type) {
      case DATA:
        for (std::size_t i = 0; i < count; ++i) {
          // The cast makes the wrap: offset 0xFFFF with i = 1 gives 0, the start of the same 64
          // KiB, not the next one.
          const std::uint64_t address = base + static_cast<std::uint16_t>(offset + i);
          if (auto earlier = image.put(address, data[i], line))
            return contradicting(address, data[i], line, *earlier, image);
        }
        break;
      case END_OF_FILE: ended = true; break;
      // The segment counts in units of 16 bytes: 0x1000 gives base 0x10000. A linear address of
      // 0x0001 gives the same base.
      case EXTENDED_SEGMENT: base = static_cast<std::uint64_t>(data[0] << 8 | data[1]) << 4; break;
      case EXTENDED_LINEAR: base = static_cast<std::uint64_t>(data[0] << 8 | data[1]) << 16; break;
      default: break;  // a start address means nothing to an EPROM
    }
  }
  if (ended) return std::nullopt;
  return format_error{0, "no end-of-file record (the file may be cut short)"};
}

std::string write_intel_hex(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  // A full record takes 44 characters: the colon, 8 digits of header, 32 of data, 2 of checksum
  // and the line end.
  out.reserve(size / WRITE_RECORD_BYTES * 44 + 32);
  std::uint64_t upper = 0;
  for (std::size_t address = 0; address < size; address += WRITE_RECORD_BYTES) {
    // At address 0x10000 upper becomes 1 and an extended record with 0001 goes out, then data
    // records start again from 0000. The first 64 KiB needs none, as a reader's base starts at 0.
    if ((address >> 16) != upper) {
      upper = address >> 16;
      const std::uint8_t ela[2] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
      append_record(out, EXTENDED_LINEAR, 0, ela, 2);
    }
    const std::size_t count = std::min(WRITE_RECORD_BYTES, size - address);
    append_record(out, DATA, static_cast<std::uint16_t>(address & 0xFFFF), bytes + address, count);
  }
  append_record(out, END_OF_FILE, 0, nullptr, 0);
  return out;
}
