/*
 * Words the refusal codes noted for COM1 and COM2 as one line of English. port_reasons_line asks
 * boot::noted_refusal for each port, and port_reason puts the port and its wiring in front of the
 * words refusal_text has for the code.
 */
#include "cli/port_reasons.h"

#include "boot/port_report.h"
#include "platform/descriptor_limit.h"

namespace {

const char* refusal_text(platform::tty_refusal why) {
  switch (why) {
    // NONE is a reason too: the device opened and the silence came after. A port with no noted
    // code at all is left out by port_reasons_line.
    case platform::tty_refusal::NONE: return "opened, but no ORMEK SYS answer";
    case platform::tty_refusal::NO_SUCH_DEVICE: return "no such device";
    case platform::tty_refusal::PERMISSION_DENIED:
      return "permission denied (join the dialout group: sudo usermod -aG dialout $USER, then log in again)";
    case platform::tty_refusal::IN_USE: return "in use by another program (its exclusive open was refused)";
    case platform::tty_refusal::NOT_A_TERMINAL: return "not a terminal";
    case platform::tty_refusal::OWN_TERMINAL: return "the terminal qx3 itself runs on";
    case platform::tty_refusal::UNUSABLE: return "a terminal that refuses the line settings";
    case platform::tty_refusal::TOO_MANY_OPEN: return platform::DESCRIPTOR_LIMIT_ENGLISH;
  }
  return "";
}

}  // namespace

std::string port_reason(int com, const boot::port_wiring& wiring, platform::tty_refusal refused) {
  const std::string port = "COM" + std::to_string(com);
  switch (wiring.line) {
    // With no device behind the port, the refusal code is not looked at.
    case boot::port_wiring::kind::NONE: return port + ": wired to nothing (none)";
    case boot::port_wiring::kind::SIM:
      return port + " (sim" + (wiring.text.empty() ? "" : ":" + wiring.text) + "): " + refusal_text(refused);
    case boot::port_wiring::kind::TTY: break;
  }
  return port + " (" + wiring.text + "): " + refusal_text(refused);
}

std::string port_reasons_line(const std::array<boot::port_wiring, 2>& wired) {
  std::string line;
  for (int com = 1; com <= 2; ++com) {
    const std::optional<platform::tty_refusal> refused = boot::noted_refusal(com);
    if (!refused) continue;
    if (!line.empty()) line += "; ";
    // Ports count from 1 and the array from 0: COM2 takes wired[1].
    line += port_reason(com, wired[static_cast<std::size_t>(com - 1)], *refused);
  }
  return line;
}
