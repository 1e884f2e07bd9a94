#include "cli/jedec_input.h"

#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "cli/file_bytes.h"
#include "cli/image_files.h"
#include "cli/jedec_checks.h"

namespace {

// A MACH 130/131 file is some 20 KiB of fuse lines.
constexpr std::size_t INPUT_LIMIT = 1024 * 1024;

struct outside_fuses {
  int count = 0;
  int first_line = 0;
};

void count_outside_fuse(void* context, int line) {
  auto& fuses = *static_cast<outside_fuses*>(context);
  if (fuses.count++ == 0) fuses.first_line = line;
}

}  // namespace

std::optional<std::string> load_jedec_input(const std::string& path, std::optional<image_format> forced) {
  const std::optional<image_format> format = forced ? forced : format_of_extension(path);
  if (format && *format != image_format::TEXT) return path + ": a JEDEC file is needed (.jed, --format jedec)";
  if (path == "-") return "the MACH commands read their JEDEC file by name, not from standard input";
  const file_read_result file = read_file_bytes(path, INPUT_LIMIT);
  if (file.error) return path + ": " + *file.error;
  switch (detect_image_format(file.bytes)) {
    case image_format::TEXT: break;
    case image_format::RAW: return path + ": not a JEDEC file (not text)";
    default: return path + ": an EPROM image, not a JEDEC file";
  }
  outside_fuses outside;
  const bool read = read_file_with(
      path, [&outside](int handle) { return read_jedec_handle(handle, {count_outside_fuse, &outside}); });
  if (!read) return path + ": cannot be read";
  if (outside.count > 0)
    return path + ":" + std::to_string(outside.first_line) + ": " + std::to_string(outside.count) +
           " fuse(s) outside the MACH's fuse map";
  if (auto mismatch = check_jedec_fields(file.bytes)) return path + ": " + *mismatch;
  the_program().buffer_kind = BUFFER_MACH;
  return std::nullopt;
}
