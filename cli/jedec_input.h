// A JEDEC file into the fuse map for qx3: read by ORMEKDOS's reader, then
// refused when it is no JEDEC file, when a fuse falls outside the map, or
// when its fuse count, fuse checksum or transmission checksum disagree.
#pragma once

#include <optional>
#include <string>

#include "cli/image_files.h"

// The one-line refusal, or nothing with the map loaded and the kind
// BUFFER_MACH. A name whose extension, or a --format that names another
// format, is refused; standard input ("-") needs the format forced.
std::optional<std::string> load_jedec_input(const std::string& path, std::optional<image_format> forced);
