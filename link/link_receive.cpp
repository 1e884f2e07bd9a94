// Waiting for the module's next byte under the link time limit.
#include "link/link.h"

#include "platform/clock.h"
#include "serial/serial.h"

std::uint8_t link_receive() {
  std::uint32_t t0 = platform::millis();
  for (;;) {
    // The limit is tested before every attempt, so a byte that comes after
    // it is never taken, even when it is already in the ring.
    if (platform::millis() - t0 > LINK_TIMEOUT_MS) throw link_timeout();
    std::int16_t byte = -1;
    the_program().link_port->get_byte(byte);
    if (byte != -1) return static_cast<std::uint8_t>(byte);
    // Until the next byte or the first millisecond past the limit.
    platform::idle_until(t0 + LINK_TIMEOUT_MS + 1);
  }
}
