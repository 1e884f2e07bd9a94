// What a path names, for a program that must refuse a plain file or a
// folder where a device is expected, before it opens anything.
#pragma once

#include <string>

namespace platform {

enum class path_kind { OTHER, REGULAR_FILE, FOLDER };

// Followed through links; OTHER also when the path names nothing.
path_kind kind_of_path(const std::string& path);

}  // namespace platform
