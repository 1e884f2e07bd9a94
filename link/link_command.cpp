// Echoed commands and the "OK" acknowledgement. Echoes are read to keep the
// exchange in step and are not checked; every command starts by dropping
// whatever an earlier exchange left in the ring.
#include "link/link.h"
#include "link/op_sink.h"

#include "platform/clock.h"
#include "serial/serial.h"

namespace {
constexpr std::uint32_t COMMAND_PAUSE_MS = 10;
}

void link_command_byte(std::uint8_t c) {
  the_program().link_port->flush();
  link_send(c);
  link_receive();
}

void link_command(const char* s) {
  platform::pause_ms(COMMAND_PAUSE_MS);
  the_program().link_port->flush();
  for (; *s != '\0'; ++s) {
    link_send(static_cast<std::uint8_t>(*s));
    link_receive();
  }
}

void link_expect_ok() {
  // Both bytes are read whatever the first one was, so the exchange stays
  // in step; each wrong byte is shown once and the caller goes on.
  std::uint8_t first = link_receive();
  std::uint8_t second = link_receive();
  if (first != 'O' || second != 'K')
    report_fault({FAULT_ACKNOWLEDGEMENT, 'O' << 8 | 'K', static_cast<std::uint16_t>(first << 8 | second)});
  if (first != 'O') comm_error();
  if (second != 'K') comm_error();
}
