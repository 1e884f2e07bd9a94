// Waiting for the module's next byte under the link time limit.
#include "link/link.h"

#include "platform/byte_path.h"
#include "platform/clock.h"
#include "serial/serial.h"

BYTE_PATH std::uint8_t link_receive() {
  const std::uint32_t t0 = platform::millis();
  for (bool first = true;; first = false) {
    // The limit is tested before every attempt after the first (made at
    // t0), so a byte that comes after it is never taken, even when it is
    // already in the ring.
    if (!first && platform::millis() - t0 > LINK_TIMEOUT_MS) throw link_timeout();
    std::int16_t byte = -1;
    the_program().link_port->get_byte(byte);
    if (byte != -1) return static_cast<std::uint8_t>(byte);
    // Until the next byte or the first millisecond past the limit.
    platform::idle_until(t0 + LINK_TIMEOUT_MS + 1);
  }
}
