/*
 * Turns a file or standard input into an EPROM image, and bytes back into a file's text.
 * read_image_input settles the format first, from the forced one or else the extension, then reads
 * the bytes and either parses them as HEX or S-records or takes them as raw. The look of the
 * content decides nothing there; detect_image_format just helps word the refusal when the name
 * tells no format. The string read_image_input returns is a refusal, and nullopt means the image
 * is filled. image_fits and then fill_past_chip, in that order, hold the filled image against the
 * chip's size.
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

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
// Split in two because a hex escape takes every hex digit that follows: in one literal the E would
// be read as part of \x7F.
constexpr std::string_view ELF_MAGIC = "\x7F" "ELF";
constexpr const char* FORMAT_HINT = "give --format hex|srec|bin";

// 0x02 and 0x03 are the STX and ETX that frame a JEDEC file, and 0x1A is the end mark DOS programs
// leave; without them such files would count as raw.
bool is_text_byte(unsigned char c) {
  return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r' || c == 0x02 || c == 0x03 || c == 0x1A;
}

std::string lower_extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "out.d/image" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

const char* format_word(image_format format) {
  switch (format) {
    case image_format::INTEL_HEX: return "Intel HEX";
    case image_format::SREC: return "S-records";
    case image_format::TEXT: return "a JEDEC file";
    case image_format::RAW: break;
  }
  return "raw binary";
}

std::optional<std::string> parse_text_image(image_format format, std::string_view text, const std::string& name,
                                            image_data& image) {
  if (text.starts_with(UTF8_BOM)) text.remove_prefix(UTF8_BOM.size());
  const std::optional<format_error> fault =
      format == image_format::INTEL_HEX ? parse_intel_hex(text, image) : parse_srecord(text, image);
  if (!fault) return std::nullopt;
  // A file that gives no data byte is refused as holding none (below),
  // whether or not it ends as its format says: an empty file is no image
  // cut short.
  if (fault->line == 0 && image.end == 0) return std::nullopt;
  if (fault->line == 0) return name + ": " + fault->what;
  return name + ":" + std::to_string(fault->line) + ": " + fault->what;
}

void take_raw(std::string_view bytes, image_data& image) {
  image = image_data{};
  for (std::size_t i = 0; i < bytes.size(); ++i) image.put(i, static_cast<std::uint8_t>(bytes[i]), 1);
}

}  // namespace

image_format detect_image_format(std::string_view content) {
  if (!std::all_of(content.begin(), content.end(), [](char c) { return is_text_byte(static_cast<unsigned char>(c)); }))
    return image_format::RAW;
  if (content.empty()) return image_format::RAW;
  for (std::string_view line : split_lines(content)) {
    line = trim_blanks(line);
    if (line.empty()) continue;
    if (line.front() == ':') return image_format::INTEL_HEX;
    // The digit keeps ordinary words out: "S1..." is an S-record, while "START" goes on to the '*'
    // test.
    if (line.size() >= 2 && line[0] == 'S' && std::isdigit(static_cast<unsigned char>(line[1])))
      return image_format::SREC;
    // The first line that is not blank decides; later lines are not looked at for records.
    break;
  }
  // Text with '*'-ended fields is a JEDEC file; any other text may well be
  // an image of printable bytes.
  return content.find('*') != std::string_view::npos ? image_format::TEXT : image_format::RAW;
}

// Exact lower case, unlike the extensions: "HEX" gives nothing.
std::optional<image_format> format_named(std::string_view name) {
  if (name == "hex") return image_format::INTEL_HEX;
  if (name == "srec") return image_format::SREC;
  if (name == "bin") return image_format::RAW;
  if (name == "jedec") return image_format::TEXT;
  return std::nullopt;
}

std::optional<image_format> format_of_extension(const std::string& path) {
  const std::string ext = lower_extension(path);
  for (const char* e : {"hex", "ihx", "ihex", "mcs"})
    if (ext == e) return image_format::INTEL_HEX;
  for (const char* e : {"s19", "s28", "s37", "srec", "mot", "s", "sx", "exo"})
    if (ext == e) return image_format::SREC;
  for (const char* e : {"bin", "rom", "img"})
    if (ext == e) return image_format::RAW;
  if (ext == "jed") return image_format::TEXT;
  return std::nullopt;
}

std::optional<std::string> read_image_input(const std::string& path, std::optional<image_format> forced,
                                            image_data& image) {
  const std::string name = file_shown(path, false);
  const std::optional<image_format> format = forced ? forced : format_of_extension(path);
  // Refused before reading, so that nothing is taken from standard input for a command that cannot
  // go on.
  if (!format && path == "-") return name + ": its format is not known; " + FORMAT_HINT;
  const file_read_result file = read_file_bytes(path, INPUT_LIMIT);
  if (file.error) return name + ": " + *file.error;
  // A named file is read before this refusal so that the message can say what its content looks
  // like.
  if (!format)
    return name + ": the name's extension tells no format (the content looks like " +
           format_word(detect_image_format(file.bytes)) + "); " + FORMAT_HINT;
  switch (*format) {
    case image_format::TEXT: return name + ": a JEDEC file, not an EPROM image (qx3 mach program takes it)";
    case image_format::INTEL_HEX:
    case image_format::SREC:
      if (auto fault = parse_text_image(*format, file.bytes, name, image)) return fault;
      break;
    case image_format::RAW:
      // An object file is what a build makes before objcopy; its bytes are
      // no image, unless the user says they are.
      if (!forced && std::string_view(file.bytes).starts_with(ELF_MAGIC))
        return name + ": an ELF object file, not a raw image (objcopy -O binary makes one; --format bin takes its bytes as they are)";
      take_raw(file.bytes, image);
      break;
  }
  // Catches an empty raw file as well as a HEX or S-record file without data, for which
  // parse_text_image returned no fault.
  if (image.end == 0) return name + ": no data bytes";
  return std::nullopt;
}

image_format output_format(const std::string& path, std::optional<image_format> forced) {
  if (forced) return *forced;
  return format_of_extension(path).value_or(image_format::RAW);
}

std::string image_text(image_format format, const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  const std::string ext = lower_extension(path);
  switch (format) {
    case image_format::INTEL_HEX: return write_intel_hex(bytes, size);
    // The last argument is the address width in bytes. The extension sets it even when the format
    // is forced, so any name but .s28 or .s37 gets 2.
    case image_format::SREC: return write_srecord(bytes, size, ext == "s37" ? 4 : ext == "s28" ? 3 : 2);
    default: return std::string(reinterpret_cast<const char*>(bytes), size);
  }
}

std::optional<std::string> image_fits(const image_data& image, std::size_t chip_bytes, const char* chip_name) {
  // fill_end leaves out trailing 0xFF bytes, which an erased chip holds anyway. With fill_end
  // 0x2001 and a chip of 8192 bytes the image is refused, and the last address shown is 0x2000.
  if (image.fill_end <= chip_bytes) return std::nullopt;
  char text[160];
  std::snprintf(text, sizeof text, "data up to address 0x%llX, beyond the %zu bytes of a %s",
                static_cast<unsigned long long>(image.fill_end - 1), chip_bytes, chip_name);
  return std::string(text);
}

// Call it after image_fits has passed: the 0xFF claim rests on that check and is not tested here.
// An end of 32768 on a chip of 8192 bytes reports 24576 bytes.
std::optional<std::string> fill_past_chip(const image_data& image, std::size_t chip_bytes) {
  if (image.end <= chip_bytes) return std::nullopt;
  return "the file's " + std::to_string(image.end - chip_bytes) + " bytes past the chip are all 0xFF and were left out";
}
