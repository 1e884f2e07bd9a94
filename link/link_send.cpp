// Bytes out to the module: plain, exchanged for the next byte received,
// paced for the configuration texts, and 16-bit words.
#include "link/link.h"

#include "platform/byte_path.h"
#include "platform/clock.h"
#include "serial/serial.h"

BYTE_PATH void link_send(std::uint8_t c) { the_program().link_port->put_byte(c); }

BYTE_PATH std::uint8_t link_exchange(std::uint8_t c) {
  link_send(c);
  return link_receive();
}

void link_send_slow(const char* s) {
  for (; *s != '\0'; ++s) {
    link_send(static_cast<std::uint8_t>(*s));
    platform::pause_ms(SLOW_BYTE_PAUSE_MS);
  }
}

void link_send_word(std::uint16_t w) {
  link_exchange(static_cast<std::uint8_t>(w >> 8));
  link_exchange(static_cast<std::uint8_t>(w & 0xFF));
}
