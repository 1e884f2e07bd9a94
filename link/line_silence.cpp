#include "link/line_silence.h"

#include "platform/clock.h"
#include "serial/serial.h"

namespace {

// An idle module sends nothing; a streaming one a byte every millisecond,
// late by at most a USB adapter's 16 ms batching.
constexpr std::uint32_t LISTEN_MS = 100;
constexpr std::uint32_t SILENCE_MS = 250;
// The longest stream, a 27256 read at 9600 bit/s, is about 35 s.
constexpr std::uint32_t STREAM_LIMIT_MS = 40000;

// True when a byte came on the port before deadline.
bool byte_before(serial& port, std::uint32_t deadline) {
  while (static_cast<std::int32_t>(deadline - platform::millis()) > 0) {
    std::int16_t byte = -1;
    port.get_byte(byte);
    if (byte != -1) return true;
    platform::idle_until(deadline);
  }
  return false;
}

}  // namespace

void wait_for_silence(std::int16_t com, const std::function<void()>& sending) {
  serial port(com, 9600, 0, 8, 1);
  if (!byte_before(port, platform::millis() + LISTEN_MS)) return;
  sending();
  const std::uint32_t limit = platform::millis() + STREAM_LIMIT_MS;
  while (static_cast<std::int32_t>(limit - platform::millis()) > 0 &&
         byte_before(port, platform::millis() + SILENCE_MS)) {
  }
  port.flush();
}
