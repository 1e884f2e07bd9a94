// What each COM port is wired to: a host tty, the simulated module in
// process, or nothing. The platform's UART only ever sees the line it is
// handed; how it was chosen is decided here, above both.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/settings.h"

namespace boot {

struct port_wiring {
  enum class kind { TTY, SIM, NONE };
  kind line = kind::NONE;
  std::string text;  // the device path, or the simulator's options
};

// A wiring text: a tty path, "sim", "sim:OPTIONS" or "none". The refusal
// naming the setting name (simulator options are checked here), or nothing.
std::optional<std::string> parse_port_wiring(const char* name, const char* value, port_wiring& out);

// ORMEK_COM1 and ORMEK_COM2; unset, they are /dev/ttyS0 and /dev/ttyS1.
std::optional<std::string> read_port_settings(const platform::environment_lookup& environment,
                                              std::array<port_wiring, 2>& out);

// Wires COM1 (1) or COM2 (2). A device that cannot be opened is a port wired
// to nothing. The refusal, naming the setting the wiring came from, when the
// simulated module cannot be built (a chip file that cannot be used), or
// nothing.
std::optional<std::string> wire_port(int com, const port_wiring& wiring, const char* setting);

}  // namespace boot
