// start_ormekdos(): settings first, then the ports, then the terminal.
#include "boot/boot.h"

#include <cstdlib>

#include "boot/port_wiring.h"
#include "platform/startup.h"

namespace boot {

void start_ormekdos() {
  std::array<port_wiring, 2> ports;
  if (auto error = read_port_settings([](const char* name) { return std::getenv(name); }, ports))
    platform::refuse_start(*error);
  platform::start_platform();
  for (int com = 1; com <= 2; ++com)
    if (auto error = wire_port(com, ports[com - 1])) platform::refuse_start(*error);
  platform::take_terminal_or_refuse();
}

}  // namespace boot
