// The lines that say why no module was found.
#include "boot/port_report.h"

#include <array>
#include <cstdio>

#include "platform/shown_text.h"
#include "program/program.h"

namespace {

// Keeps what each COM port was wired to and how opening it went, and words it for the user.
// note_port stores an entry, and the readers turn entries into lines through port_report or hand
// back the bare refusal. The entries hang on the current program and are made on first use; a port
// that was never noted is skipped.
struct noted_port {
  boot::port_wiring wiring;
  platform::tty_refusal refused = platform::tty_refusal::NONE;
  bool noted = false;
};

}  // namespace

struct port_notes {
  std::array<noted_port, 2> ports;
};

namespace boot {
namespace {

// Even a reader may make the notes, which then start with both ports unnoted.
std::array<noted_port, 2>& noted() {
  program& current = the_program();
  if (!current.ports_noted) current.ports_noted = held_port_notes(new port_notes, [](port_notes* n) { delete n; });
  return current.ports_noted->ports;
}

}  // namespace

std::string port_report(int com, const port_wiring& wiring, platform::tty_refusal refused) {
  std::string line = "COM" + std::to_string(com) + " ";
  switch (wiring.line) {
    case port_wiring::kind::NONE:
      return line + ": reli\xC3\xA9 \xC3\xA0 rien (none)";
    case port_wiring::kind::SIM:
      line += "(sim" + (wiring.text.empty() ? std::string() : ":" + platform::shown_text(wiring.text)) + ")";
      break;
    case port_wiring::kind::TTY:
      line += "(" + platform::shown_text(wiring.text) + ")";
      break;
  }
  // NONE here means the line was obtained but no module answered on it.
  if (refused != platform::tty_refusal::NONE) return line + " : " + platform::tty_refusal_text(refused);
  return line + " : ouvert, mais aucune r\xC3\xA9ponse ORMEK SYS";
}

void note_port(int com, const port_wiring& wiring, platform::tty_refusal refused) {
  // com must be 1 or 2, as nothing checks it; a second note for a port replaces the first.
  noted()[static_cast<std::size_t>(com - 1)] = {wiring, refused, true};
}

std::string port_reports_line() {
  std::string line;
  for (int com = 1; com <= 2; ++com) {
    const noted_port& port = noted()[static_cast<std::size_t>(com - 1)];
    if (!port.noted) continue;
    if (!line.empty()) line += "; ";
    line += port_report(com, port.wiring, port.refused);
  }
  return line;
}

std::optional<platform::tty_refusal> noted_refusal(int com) {
  const noted_port& port = noted()[static_cast<std::size_t>(com - 1)];
  if (!port.noted) return std::nullopt;
  // NONE is still a value here: the port was noted without a refusal, unlike the empty result
  // above.
  return port.refused;
}

void print_port_reports() {
  for (int com = 1; com <= 2; ++com) {
    const noted_port& port = noted()[static_cast<std::size_t>(com - 1)];
    if (port.noted) std::fprintf(stderr, "%s\n", port_report(com, port.wiring, port.refused).c_str());
  }
}

}  // namespace boot
