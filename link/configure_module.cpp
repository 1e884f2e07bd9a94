// The module's configuration: the 20 texts, paced, their echoes dropped.
#include "link/link.h"
#include "link/module.h"
#include "platform/clock.h"
#include "serial/serial.h"

void configure_module() {
  for (const char* text : CONFIG_TEXTS) link_send_slow(text);
  platform::pause_ms(10);
  the_program().link_port->flush();
}
