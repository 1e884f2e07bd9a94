// The platform's own settings, read from the environment like a PC's setup:
// the drive table, the Windows version and the serial trace. What the COM
// ports are wired to is the business of the programs that have them (boot/).
#pragma once

#include <array>
#include <functional>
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

// Parses "3.10" (or "3.1") as major 3, minor 10; nothing for a malformed text.
std::optional<windows_version> parse_windows_version(const std::string& text);

// The value of a variable, or nullptr when it is unset.
using environment_lookup = std::function<const char*(const char* name)>;

// The one form of every refused setting, on one line:
// NAME : valeur refusée "VALUE" (WHY).
std::string setting_refusal(const char* name, const char* value, const std::string& why);

struct platform_settings {
  std::array<std::optional<std::string>, 26> drives;  // A: to Z:, only those set
  std::optional<windows_version> windows;
  std::optional<std::string> trace;
};

// Each returns the refusal naming the setting, or nothing; an unset
// variable (nullptr) leaves out unchanged.
std::optional<std::string> parse_drive_setting(const char* name, const char* value,
                                               std::optional<std::string>& out);
std::optional<std::string> parse_windows_setting(const char* value, std::optional<windows_version>& out);
std::optional<std::string> parse_trace_setting(const char* value, std::optional<std::string>& out);

// ORMEK_DRIVE_<letter>, ORMEK_WINDOWS and ORMEK_TRACE; the first refusal,
// or nothing.
std::optional<std::string> read_platform_settings(const environment_lookup& environment, platform_settings& out);

// Puts the settings in force; the refusal of a trace file that cannot be
// opened, or nothing.
std::optional<std::string> apply_platform_settings(const platform_settings& settings);

}  // namespace platform
