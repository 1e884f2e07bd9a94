// Why no module answered, in qx3's words: what each port was wired to and
// what its device did, worded from the refusal codes the wiring noted.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "boot/port_wiring.h"
#include "platform/pc/tty_line.h"

// "COM1 (/dev/ttyUSB0): no such device".
std::string port_reason(int com, const boot::port_wiring& wiring, platform::tty_refusal refused);

// The reasons of the ports the wiring noted, joined by "; "; empty when
// none was noted.
std::string port_reasons_line(const std::array<boot::port_wiring, 2>& wired);
