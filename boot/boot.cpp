// start_ormekdos() and start_qx3(): settings first, then the ports, then
// (for ORMEKDOS) the terminal.
#include "boot/boot.h"

#include <cstdio>
#include <cstdlib>

#include "boot/port_report.h"
#include "platform/machine.h"
#include "platform/shown_text.h"
#include "platform/startup.h"
#include "platform/trace.h"

namespace boot {
namespace {

// Once the terminal is back: the trace lacks what came after a failed write.
void report_incomplete_trace() {
  if (!platform::trace_incomplete()) return;
  std::fprintf(stderr, "ORMEK_TRACE : \xC3\xA9" "criture impossible dans \"%s\", la trace est incompl\xC3\xA8te\n",
               platform::shown_text(platform::trace_path()).c_str());
}

}  // namespace

std::optional<std::string> start_qx3(const std::optional<std::string>& port, std::array<port_wiring, 2>& wired) {
  if (port) {
    if (auto error = parse_port_wiring("--port", port->c_str(), wired[0])) return error;
    wired[1] = {port_wiring::kind::NONE, ""};
  } else if (auto error = read_port_settings([](const char* name) { return std::getenv(name); }, wired)) {
    return error;
  }
  if (auto error = platform::start_platform_or_refusal()) return error;
  for (int com = 1; com <= 2; ++com) {
    const std::string setting = port ? "--port" : "ORMEK_COM" + std::to_string(com);
    if (auto error = wire_port(com, wired[com - 1], setting.c_str())) return error;
  }
  return std::nullopt;
}

std::optional<std::string> empty_shared_trace() {
  if (auto error = platform::apply_settings_from_environment()) return error;
  platform::close_trace();
  return std::nullopt;
}

void start_ormekdos() {
  std::array<port_wiring, 2> ports;
  if (auto error = start_qx3(std::nullopt, ports)) platform::refuse_start(*error);
  // ORMEKDOS ends with code 1 when no module answered on either port.
  platform::set_exit_report([](int code) {
    if (code == 1) print_port_reports();
  });
  // Registered before the terminal is taken, so it runs after the
  // terminal's own restore at exit.
  std::atexit(report_incomplete_trace);
  platform::take_terminal_or_refuse();
}

}  // namespace boot
