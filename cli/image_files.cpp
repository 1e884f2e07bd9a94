/*
 * Reads and writes EPROM images in several file formats. Reading loads the whole file, judges the
 * format from its bytes and hands the text to the matching parser, or copies raw bytes directly.
 * Writing looks only at the name's extension and builds the complete file text before any of it is
 * written. Size is not judged while reading: the image records how far its data reaches, and
 * image_fits compares that with a chip afterwards.
 */
#include "cli/image_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "cli/file_bytes.h"
#include "cli/intel_hex.h"
#include "cli/record_text.h"
#include "cli/srecord.h"

namespace {

// A 27256 in HEX is about 90 KiB; anything this large is no EPROM image.
constexpr std::size_t INPUT_LIMIT = 16 * 1024 * 1024;

// Besides printable characters, tabs and line ends, this admits STX and ETX, which frame a JEDEC
// file, and 0x1A, the DOS end-of-file mark.
bool is_text_byte(unsigned char c) {
  return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r' || c == 0x02 || c == 0x03 || c == 0x1A;
}

std::string lower_extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "v1.2/image" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

image_format detect_image_format(std::string_view content) {
  // One byte outside the text set, such as 0xFF, makes the file raw even if it begins with ':'.
  if (!std::all_of(content.begin(), content.end(), [](char c) { return is_text_byte(static_cast<unsigned char>(c)); }))
    return image_format::RAW;
  if (content.empty()) return image_format::RAW;
  for (std::string_view line : split_lines(content)) {
    line = trim_blanks(line);
    if (line.empty()) continue;
    if (line.front() == ':') return image_format::INTEL_HEX;
    if (line.size() >= 2 && line[0] == 'S' && std::isdigit(static_cast<unsigned char>(line[1])))
      return image_format::SREC;
    // Only the first line that is not blank is examined for a record mark.
    break;
  }
  // Text with '*'-ended fields is a JEDEC file; any other text may well be
  // an image of printable bytes.
  return content.find('*') != std::string_view::npos ? image_format::TEXT : image_format::RAW;
}

image_format output_image_format(const std::string& path, int& srec_address_bytes) {
  const std::string ext = lower_extension(path);
  // Set for every extension, though it matters only for S-records; ".mot" or ".srec" get 2 address
  // bytes like ".s19".
  srec_address_bytes = ext == "s37" ? 4 : ext == "s28" ? 3 : 2;
  for (const char* e : {"hex", "ihx", "ihex", "mcs"})
    if (ext == e) return image_format::INTEL_HEX;
  for (const char* e : {"s19", "s28", "s37", "srec", "mot", "s", "sx", "exo"})
    if (ext == e) return image_format::SREC;
  return image_format::RAW;
}

std::optional<std::string> read_image_file_any(const std::string& path, image_data& image) {
  const file_read_result file = read_file_bytes(path, INPUT_LIMIT);
  if (file.error) return path + ": " + *file.error;
  std::optional<format_error> fault;
  switch (detect_image_format(file.bytes)) {
    case image_format::INTEL_HEX: fault = parse_intel_hex(file.bytes, image); break;
    case image_format::SREC: fault = parse_srecord(file.bytes, image); break;
    case image_format::TEXT:
      return path + ": a JEDEC file, not an EPROM image (qx3 mach program takes it)";
    case image_format::RAW:
      image = image_data{};
      // The end keeps the full file size while at most 32768 bytes are copied: a file of 40000
      // bytes gives end 40000, which lets image_fits refuse it.
      image.end = file.bytes.size();
      image.bytes.assign(file.bytes.begin(),
                         file.bytes.begin() + static_cast<long>(std::min<std::size_t>(file.bytes.size(), PROG_BUFFER_SIZE)));
      return std::nullopt;
  }
  if (!fault) return std::nullopt;
  if (fault->line == 0) return path + ": " + fault->what;
  return path + ":" + std::to_string(fault->line) + ": " + fault->what;
}

bool write_image_file_as(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  int address_bytes = 2;
  switch (output_image_format(path, address_bytes)) {
    case image_format::INTEL_HEX: return write_file_bytes(path, write_intel_hex(bytes, size));
    case image_format::SREC: return write_file_bytes(path, write_srecord(bytes, size, address_bytes));
    default: return write_file_bytes(path, std::string(reinterpret_cast<const char*>(bytes), size));
  }
}

std::optional<std::string> image_fits(const image_data& image, std::size_t chip_bytes, const char* chip_name) {
  // Past this test end is at least 1, so end - 1 cannot wrap. With end 32769 and a chip of 32768
  // bytes the text names address 0x8000.
  if (image.end <= chip_bytes) return std::nullopt;
  char text[160];
  std::snprintf(text, sizeof text, "data up to address 0x%llX, beyond the %zu bytes of a %s",
                static_cast<unsigned long long>(image.end - 1), chip_bytes, chip_name);
  return std::string(text);
}
