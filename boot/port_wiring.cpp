// Parsing the COM settings and wiring the ports.
#include "boot/port_wiring.h"

#include <memory>
#include <string_view>

#include "boot/port_report.h"
#include "platform/message_language.h"
#include "platform/pc/tty_line.h"
#include "platform/serial_line.h"
#include "simulator/sim_line.h"
#include "simulator/sim_options.h"

namespace boot {

// Turns COM settings into wirings, and wirings into lines handed to the platform.
// read_port_settings looks up each setting and passes it to parse_port_wiring, which checks and
// sorts the text; wire_port then opens the device or builds the simulator. Each returns a refusal
// text on failure and nothing on success.
std::optional<std::string> parse_port_wiring(const char* name, const char* value, port_wiring& out) {
  std::string_view text = value;
  if (text.empty()) return platform::setting_refusal(name, value, platform::said("vide", "empty"));
  if (text == "none") {
    out = {port_wiring::kind::NONE, ""};
    return std::nullopt;
  }
  if (text == "sim" || text.starts_with("sim:")) {
    std::string options(text == "sim" ? std::string_view() : text.substr(4));
    // The parsed options are dropped: this only refuses bad ones early, and wire_port works from
    // the text.
    sim::options parsed;
    if (auto error = sim::parse_options(options, parsed)) return platform::setting_refusal(name, value, *error);
    out = {port_wiring::kind::SIM, options};
    return std::nullopt;
  }
  // Any other text is taken as a path, untested until wire_port opens it.
  out = {port_wiring::kind::TTY, std::string(text)};
  return std::nullopt;
}

std::optional<std::string> read_port_settings(const platform::environment_lookup& environment,
                                              std::array<port_wiring, 2>& out) {
  static const char* const NAMES[] = {"ORMEK_COM1", "ORMEK_COM2"};
  static const char* const DEFAULT_PATHS[] = {"/dev/ttyS0", "/dev/ttyS1"};
  for (int i = 0; i < 2; ++i) {
    const char* value = environment(NAMES[i]);
    // Only an unset variable gets the default; one set to an empty string is refused by the
    // parser.
    if (!value) {
      out[i] = {port_wiring::kind::TTY, DEFAULT_PATHS[i]};
    } else if (auto error = parse_port_wiring(NAMES[i], value, out[i])) {
      return error;
    }
  }
  return std::nullopt;
}

std::optional<std::string> wire_port(int com, const port_wiring& wiring, const char* setting) {
  std::unique_ptr<platform::serial_line> line;
  platform::tty_refusal refused = platform::tty_refusal::NONE;
  if (wiring.line == port_wiring::kind::TTY) {
    line = platform::open_tty_line(wiring.text, com, refused);
  } else if (wiring.line == port_wiring::kind::SIM) {
    if (auto error = sim::make_line(wiring.text, line)) {
      // Parsing cut the prefix off, so the message puts it back.
      std::string value = wiring.text.empty() ? "sim" : "sim:" + wiring.text;
      return platform::setting_refusal(setting, value.c_str(), *error);
    }
  }
  // A refused tty also gets here and start-up goes on; a simulator error has already returned,
  // leaving the port unnoted.
  note_port(com, wiring, refused);
  platform::wire_port(com, std::move(line));
  return std::nullopt;
}

}  // namespace boot
