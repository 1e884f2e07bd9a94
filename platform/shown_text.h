// Text from a setting, a path or a file, made safe to write to a terminal
// or to stderr: it can move no cursor, set no colour or title and end no
// line.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text with every C0 control, DEL, C1 control (as UTF-8 or as a lone
// byte) and every byte that is not part of valid UTF-8 written as \xNN;
// printable ASCII and valid UTF-8 characters stay as they are.
std::string shown_text(std::string_view text);

}  // namespace platform
