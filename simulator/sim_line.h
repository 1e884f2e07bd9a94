// The simulated programming module as a serial line, in-process.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/serial_line.h"

namespace sim {

class module;

// A line with a simulated module behind it, built into line from the option
// text of "sim:OPTIONS" (for example "type=27128,pace=fast"); the message of
// a bad option or of a chip file that cannot be used, or nothing.
std::optional<std::string> make_line(std::string_view options, std::unique_ptr<platform::serial_line>& line);

// The module behind a line that make_line built; nullptr for other lines.
module* module_of(platform::serial_line* line);

}  // namespace sim
