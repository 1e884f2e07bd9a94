// The platform settings of the environment, read into one struct by
// functions that take the environment as a lookup, so that tests need no
// real environment.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_line.h"
#include "platform/settings.h"
#include "platform/setup/boot.h"

namespace platform {

struct port_setting {
  enum class wiring { TTY, SIM, NONE };
  wiring kind = wiring::NONE;
  std::string text;  // the device path, or the simulator's options
};

struct boot_settings {
  std::array<port_setting, 2> ports;                   // COM1, COM2
  std::array<std::optional<std::string>, 26> drives;   // A: to Z:, only those set
  std::optional<windows_version> windows;
  std::optional<std::string> trace;
};

// The value of a variable, or nullptr when it is unset.
using environment_lookup = std::function<const char*(const char* name)>;

// Each returns the one-line refusal naming the setting, or nothing.
std::optional<std::string> parse_port_setting(const char* name, const char* value, const char* default_path,
                                              port_setting& out);
std::optional<std::string> parse_drive_setting(const char* name, const char* value,
                                               std::optional<std::string>& out);
std::optional<std::string> parse_windows_setting(const char* value, std::optional<windows_version>& out);
std::optional<std::string> parse_trace_setting(const char* value, std::optional<std::string>& out);

// Every setting; the first refusal, or nothing.
std::optional<std::string> read_boot_settings(const environment_lookup& environment, boot_settings& out);

// Puts the settings in force: drives, Windows version, the trace and, for
// ORMEKDOS, the serial ports. The refusal of a trace file that cannot be
// opened or a simulated module that cannot be built, or nothing.
std::optional<std::string> apply_boot_settings(const boot_settings& settings, program_kind kind);

}  // namespace platform
