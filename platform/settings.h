// The platform's settings, read from the environment like a PC's setup.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct windows_version {
  int major = 0;
  int minor = 0;
};

// What ORMEK_WINDOWS says; nothing when it is unset (plain DOS).
std::optional<windows_version> windows_setting();
void set_windows_setting(std::optional<windows_version> version);

// Parses "3.10" as major 3, minor 10; nothing for a malformed text.
std::optional<windows_version> parse_windows_version(const std::string& text);

}  // namespace platform
