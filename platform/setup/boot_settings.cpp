// Parsing and applying the platform settings.
#include "platform/setup/boot_settings.h"

#include <sys/stat.h>

#include <string_view>

#include "platform/files.h"
#include "platform/pc/tty_line.h"
#include "platform/trace.h"
#include "simulator/sim_line.h"
#include "simulator/sim_options.h"

namespace platform {
namespace {

// Builds the line "NAME : valeur refusée "VALUE" (WHY)". The value must not be null, so callers
// deal with an unset variable first. The literal is split after \xA9 because a hex escape takes
// every hex digit that follows, and the "e" would become part of it.
std::string refusal(const char* name, const char* value, const std::string& why) {
  return std::string(name) + " : valeur refus\xC3\xA9" "e \"" + value + "\" (" + why + ")";
}

}  // namespace

// Sorts the value by its form: unset takes the default device, "none" and the "sim" forms are
// recognised exactly, and any other non-empty text is kept as a device path. That path is not
// tried here; opening it waits for apply_boot_settings.
std::optional<std::string> parse_port_setting(const char* name, const char* value, const char* default_path,
                                              port_setting& out) {
  if (!value) {
    out = {port_setting::wiring::TTY, default_path};
    return std::nullopt;
  }
  std::string_view text = value;
  if (text.empty()) return refusal(name, value, "vide");
  if (text == "none") {
    out = {port_setting::wiring::NONE, ""};
    return std::nullopt;
  }
  // "sim" and "sim:" both give empty options, and "sim:abc" gives "abc". A text such as "simx"
  // matches neither test and ends up as a device path.
  if (text == "sim" || text.starts_with("sim:")) {
    std::string options(text == "sim" ? std::string_view() : text.substr(4));
    std::string error;
    // Checking the options now refuses a bad one while reading, before any drive or port has been
    // touched.
    if (!sim::parse_options(options, error)) return refusal(name, value, error);
    out = {port_setting::wiring::SIM, options};
    return std::nullopt;
  }
  out = {port_setting::wiring::TTY, std::string(text)};
  return std::nullopt;
}

std::optional<std::string> parse_drive_setting(const char* name, const char* value,
                                               std::optional<std::string>& out) {
  if (!value) return std::nullopt;
  struct stat info;
  // stat() follows symbolic links, so a link to a folder is accepted.
  if (*value == '\0' || stat(value, &info) != 0 || !S_ISDIR(info.st_mode))
    return refusal(name, value, "pas un dossier existant");
  out = value;
  return std::nullopt;
}

std::optional<std::string> parse_windows_setting(const char* value, std::optional<windows_version>& out) {
  if (!value) return std::nullopt;
  // A malformed text also empties out, whatever it held before.
  out = parse_windows_version(value);
  if (!out) return refusal("ORMEK_WINDOWS", value, "version attendue comme 3.10 ou 4.0");
  return std::nullopt;
}

std::optional<std::string> parse_trace_setting(const char* value, std::optional<std::string>& out) {
  if (!value) return std::nullopt;
  if (*value == '\0') return refusal("ORMEK_TRACE", value, "vide");
  out = value;
  return std::nullopt;
}

std::optional<std::string> read_boot_settings(const environment_lookup& environment, boot_settings& out) {
  // Starts from defaults, so values from an earlier read cannot survive for variables that are now
  // unset.
  out = boot_settings{};
  static const char* const PORT_NAMES[] = {"ORMEK_COM1", "ORMEK_COM2"};
  static const char* const DEFAULT_PATHS[] = {"/dev/ttyS0", "/dev/ttyS1"};
  for (int i = 0; i < 2; ++i)
    if (auto error = parse_port_setting(PORT_NAMES[i], environment(PORT_NAMES[i]), DEFAULT_PATHS[i], out.ports[i]))
      return error;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = std::string("ORMEK_DRIVE_") + letter;
    // The letter gives the slot: 'C' - 'A' is 2, so ORMEK_DRIVE_C fills drives[2].
    if (auto error = parse_drive_setting(name.c_str(), environment(name.c_str()), out.drives[letter - 'A']))
      return error;
  }
  if (auto error = parse_windows_setting(environment("ORMEK_WINDOWS"), out.windows)) return error;
  return parse_trace_setting(environment("ORMEK_TRACE"), out.trace);
}

// Steps take effect in order and are not undone: when the trace or a port is refused, the drives
// and Windows version are already in force.
std::optional<std::string> apply_boot_settings(const boot_settings& settings, program_kind kind) {
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (const auto& folder = settings.drives[letter - 'A']) map_drive(letter, *folder);
  set_windows_setting(settings.windows);
  if (settings.trace && !open_trace(*settings.trace))
    return refusal("ORMEK_TRACE", settings.trace->c_str(), "fichier impossible \xC3\xA0 ouvrir");
  if (kind != program_kind::ORMEKDOS) return std::nullopt;
  for (int com = 1; com <= 2; ++com) {
    const port_setting& port = settings.ports[com - 1];
    // Stays null for NONE, and wire_port is still called with it.
    std::unique_ptr<serial_line> line;
    if (port.kind == port_setting::wiring::TTY) {
      // A device that cannot be opened is a port wired to nothing.
      line = open_tty_line(port.text, com);
    } else if (port.kind == port_setting::wiring::SIM) {
      std::string error;
      line = sim::make_line(port.text, error);
      if (!line) {
        std::string name = "ORMEK_COM" + std::to_string(com);
        // Rebuilds the setting from the stored options, since the prefix was cut off in parsing:
        // "abc" is shown as "sim:abc".
        std::string value = port.text.empty() ? "sim" : "sim:" + port.text;
        return refusal(name.c_str(), value.c_str(), error);
      }
    }
    wire_port(com, std::move(line));
  }
  return std::nullopt;
}

}  // namespace platform
