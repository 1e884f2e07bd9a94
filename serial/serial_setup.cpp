// Construction and destruction of the serial port: port selection, rate,
// format, and the opening and closing of the receive interrupt.
#include "platform/pc.h"
#include "serial/serial.h"
#include "serial/uart_ports.h"

using namespace uart_port;

// status stays 0 only when all three settings are accepted, and that 0 is what later lets
// put_byte, get_byte and the destructor touch the port.
serial::serial(std::int16_t port_number, std::int16_t baud, std::int16_t parity, std::int16_t data_bits,
               std::int16_t stop_bits) {
  // Every step runs whatever the outcome of the ones before.
  if (!select_port(port_number)) status = -1;
  if (!set_baud(baud)) status = -1;
  if (!set_format(parity, data_bits, stop_bits)) status = -1;
  if (status == 0) open_port();
}

// A port that failed to open saved no vectors, so there is nothing to put back.
serial::~serial() {
  if (status == 0) close_port();
}

bool serial::select_port(std::int16_t port_number) {
  std::uint16_t base;
  if (port_number == 1)
    base = platform::bios_word(0x0040, 0x0000);
  else if (port_number == 2)
    base = platform::bios_word(0x0040, 0x0002);
  else
    return false;
  // The BIOS data area holds 0 for an absent port. port_base then stays 0, which makes set_baud
  // and set_format refuse before touching a register.
  if (base == 0) return false;
  port_base = base;
  return true;
}

bool serial::set_baud(std::int32_t baud) {
  if (baud == 0 || port_base == 0) return false;
  // The UART divides 115200 by this: 9600 gives 12, and 300 gives 384, sent as low byte 0x80 and
  // high byte 0x01.
  std::int32_t divisor = 115200 / baud;
  platform::disable_interrupts();
  std::uint8_t lcr = platform::port_in(port_base + LCR);
  // While DLAB is set, DATA and IER reach the divisor, so interrupts stay off until the old LCR
  // value is back.
  platform::port_out(port_base + LCR, lcr | LCR_DLAB);
  platform::port_out(port_base + DATA, divisor & 0xFF);
  platform::port_out(port_base + IER, (divisor >> 8) & 0xFF);
  platform::port_out(port_base + LCR, lcr);
  platform::enable_interrupts();
  return true;
}

bool serial::set_format(std::int16_t parity, std::int16_t data_bits, std::int16_t stop_bits) {
  if (port_base == 0) return false;
  if (data_bits < 5 || data_bits > 8) return false;
  if (stop_bits != 1 && stop_bits != 2) return false;
  if (parity != 0 && parity != 8 && parity != 24) return false;
  // The parity argument is already in register position. Seven data bits, two stop bits and parity
  // 24 give 2 | 4 | 24 = 0x1E.
  std::uint8_t lcr = static_cast<std::uint8_t>((data_bits - 5) | (stop_bits == 2 ? 4 : 0) | parity);
  platform::disable_interrupts();
  platform::port_out(port_base + LCR, lcr);
  platform::enable_interrupts();
  return true;
}

void serial::open_port() {
  rx_read = 0;
  rx_write = 0;
  saved_irq3_vector = platform::get_vector(IRQ3_VECTOR);
  saved_irq4_vector = platform::get_vector(IRQ4_VECTOR);
  // Both vectors, whichever port opens: the handler serves port_base.
  platform::set_vector(IRQ3_VECTOR, {receive_interrupt_of, this});
  platform::set_vector(IRQ4_VECTOR, {receive_interrupt_of, this});

  platform::disable_interrupts();
  // On a PC, OUT2 gates the UART's interrupt onto the bus; without it no receive interrupt
  // arrives.
  platform::port_out(port_base + MCR, platform::port_in(port_base + MCR) | MCR_OUT2);
  platform::port_out(port_base + IER, IER_RECEIVED_DATA);
  std::uint8_t line = port_base == COM1_BASE ? PIC_IRQ4 : PIC_IRQ3;
  // A cleared mask bit enables the line.
  platform::port_out(PIC_MASK, platform::port_in(PIC_MASK) & ~line);
  platform::enable_interrupts();

  // Raised last, so that the other end sees the port ready only once reception works.
  platform::port_out(port_base + MCR, platform::port_in(port_base + MCR) | MCR_DTR_RTS);
}

void serial::close_port() {
  platform::disable_interrupts();
  platform::port_out(PIC_MASK, platform::port_in(PIC_MASK) | PIC_IRQ3 | PIC_IRQ4);
  platform::port_out(port_base + IER, 0);
  platform::port_out(port_base + MCR, platform::port_in(port_base + MCR) & ~MCR_OUT2);
  platform::enable_interrupts();

  platform::port_out(port_base + MCR, 0);

  // The vectors hold this object's address, so they must be restored before it goes, and only
  // after the UART is silenced.
  platform::set_vector(IRQ3_VECTOR, saved_irq3_vector);
  platform::set_vector(IRQ4_VECTOR, saved_irq4_vector);
}
