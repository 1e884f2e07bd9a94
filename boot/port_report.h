// Why no module was found: what each port was wired to and why it gave
// nothing, one line each, printed on stderr once the terminal is back.
#pragma once

#include <optional>
#include <string>

#include "boot/port_wiring.h"
#include "platform/pc/tty_line.h"

namespace boot {

// The line for COM com: its wiring and why it counted as nothing (refused)
// or did not answer (opened, refused NONE).
std::string port_report(int com, const port_wiring& wiring, platform::tty_refusal refused);

// What wire_port met on each port, and both lines on stderr.
void note_port(int com, const port_wiring& wiring, platform::tty_refusal refused);
void print_port_reports();
// The same lines joined by "; ", for a program that fails in one line;
// empty when no port was noted.
std::string port_reports_line();
// What wire_port met on COM com, for a program that words it itself;
// nothing when the port was not wired through wire_port.
std::optional<platform::tty_refusal> noted_refusal(int com);

}  // namespace boot
