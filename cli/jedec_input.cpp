/*
 * Loads a JEDEC file into the fuse map through a chain of refusals. The name or forced format is
 * checked first, then the content, so forcing the format does not let an EPROM image through. The
 * reader then fills the map while a callback counts misplaced fuses, and check_jedec_fields
 * compares the result with the file. That check reads the map, so it has to follow the reader.
 */
#include "cli/jedec_input.h"

#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "cli/file_bytes.h"
#include "cli/image_files.h"
#include "cli/jedec_checks.h"
#include "platform/files.h"
#include "platform/host_streams.h"

namespace {

// A MACH 130/131 file is some 20 KiB of fuse lines.
constexpr std::size_t INPUT_LIMIT = 1024 * 1024;

struct outside_fuses {
  int count = 0;
  int first_line = 0;
};

void count_outside_fuse(void* context, int line) {
  auto& fuses = *static_cast<outside_fuses*>(context);
  // The old count is tested, so the line kept is that of the first stray fuse.
  if (fuses.count++ == 0) fuses.first_line = line;
}

}  // namespace

std::optional<std::string> load_jedec_input(const std::string& path, std::optional<image_format> forced) {
  const std::string name = file_shown(path, false);
  const std::optional<image_format> format = forced ? forced : format_of_extension(path);
  if (format && *format != image_format::TEXT) return name + ": a JEDEC file is needed (.jed, --format jedec)";
  if (path == "-" && !forced) return name + ": its format is not known; give --format jedec";
  const file_read_result file = read_file_bytes(path, INPUT_LIMIT);
  if (file.error) return name + ": " + *file.error;
  switch (detect_image_format(file.bytes)) {
    case image_format::TEXT: break;
    case image_format::RAW: return name + ": not a JEDEC file (not text)";
    default: return name + ": an EPROM image, not a JEDEC file";
  }
  // The reader takes the bytes already read: a pipe gives them only once.
  outside_fuses outside;
  const int handle = platform::handle_reading(file.bytes);
  if (handle < 0) return name + ": cannot be read";
  const bool read = read_jedec_handle(handle, {count_outside_fuse, &outside});
  // Closed before the result is looked at, so a failed read does not leave the handle open.
  platform::file_close(handle);
  if (!read) return name + ": cannot be read";
  if (outside.count > 0)
    return name + ":" + std::to_string(outside.first_line) + ": " + std::to_string(outside.count) +
           " fuse(s) outside the MACH's fuse map";
  if (auto mismatch = check_jedec_fields(file.bytes)) return name + ": " + *mismatch;
  // Set after all the checks; a refusal above may still leave the map changed.
  the_program().buffer_kind = BUFFER_MACH;
  return std::nullopt;
}
