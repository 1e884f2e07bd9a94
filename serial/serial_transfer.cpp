// Moving bytes: the receive interrupt fills the ring, get_byte drains it,
// put_byte sends one byte at a time under CTS flow control.
#include "platform/byte_path.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "serial/serial.h"
#include "serial/uart_ports.h"

using namespace uart_port;

namespace {

// Polls a register until the bits are set, at most 65535 times.
BYTE_PATH bool wait_for(std::uint16_t port, std::uint8_t bits) {
  std::uint32_t polls = 65535;
  while (!(platform::port_in(port) & bits))
    if (--polls == 0) return false;
  return true;
}

}  // namespace

BYTE_PATH void serial::receive_interrupt_of(void* port) { static_cast<serial*>(port)->receive_interrupt(); }

BYTE_PATH void serial::receive_interrupt() {
  platform::disable_interrupts();
  if ((platform::port_in(port_base + IIR) & 0x07) == IIR_RECEIVED_DATA) {
    // Read even when the ring is full: reading is what clears the request.
    std::uint8_t byte = platform::port_in(port_base + DATA);
    std::uint16_t next = (rx_write + 1) % RX_RING_SIZE;
    if (next == rx_read) {
      // 32767 bytes wait: the new one is dropped so that they stay intact.
      rx_overflow = true;
    } else {
      rx_ring[rx_write] = byte;
      rx_write = next;
    }
  }
  platform::port_out(PIC_COMMAND, PIC_END_OF_INTERRUPT);
  platform::enable_interrupts();
}

BYTE_PATH serial& serial::put_byte(std::uint8_t c) {
  // A port that never opened sends nothing.
  if (status != 0) return *this;
  platform::port_out(port_base + MCR, MCR_DTR_RTS | MCR_OUT2);
  if (!wait_for(port_base + MSR, MSR_CTS)) return *this;
  if (!wait_for(port_base + LSR, LSR_HOLDING_EMPTY)) return *this;
  platform::disable_interrupts();
  platform::port_out(port_base + DATA, c);
  platform::enable_interrupts();
  return *this;
}

serial& serial::put_text(const char* s) {
  for (; *s; ++s) put_byte(static_cast<std::uint8_t>(*s));
  return *this;
}

BYTE_PATH serial& serial::get_byte(std::int16_t& out) {
  if (status != 0 || rx_read == rx_write) {
    out = -1;
    return *this;
  }
  out = rx_ring[rx_read];
  rx_read = (rx_read + 1) % RX_RING_SIZE;
  return *this;
}

void serial::flush() {
  // Every byte that has arrived by now is in the ring first, so that the
  // flush drops what a PC would have had.
  platform::service_all_input();
  rx_write = 0;
  rx_read = 0;
}
