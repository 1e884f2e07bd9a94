// The 8250 / 16450 UART register model (no FIFO). It holds no file
// descriptor and no clock: its pins go to a serial_line.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/serial_line.h"

namespace platform {

enum uart_register : int {
  UART_DATA = 0,  // receive buffer / transmit holding; divisor low byte with DLAB
  UART_IER = 1,   // interrupt enable; divisor high byte with DLAB
  UART_IIR = 2,
  UART_LCR = 3,
  UART_MCR = 4,
  UART_LSR = 5,
  UART_MSR = 6,
  UART_REGISTER_COUNT = 7,
};

class uart {
 public:
  explicit uart(int com) : com_(com) {}

  // Attaches the line (or nothing) and tells it the current format and
  // modem lines, so that it starts in step with the registers.
  void wire(std::unique_ptr<serial_line> line);
  serial_line* line() const { return line_.get(); }

  std::uint8_t read(int offset);
  // True when the write changed a register, or sent a byte on a line
  // whose answer may be there at once.
  bool write(int offset, std::uint8_t value);

  // Moves the line's next due byte into the empty receive register; true
  // when one came.
  bool take_received();
  // The interrupt output as OUT2 gates it: a byte waits and its interrupt
  // is enabled. Asked several times for each byte on the line, and most
  // often no byte waits: that is tested first.
  bool interrupt_line() const { return data_ready_ && (ier_ & 0x01) && (mcr_ & MCR_OUT2); }
  // A received byte waits in the register.
  bool holds_byte() const { return data_ready_; }

  // Registers back to their power-on values; the line stays.
  void power_on();

 private:
  static constexpr std::uint8_t LCR_DLAB = 0x80;
  static constexpr std::uint8_t MCR_DTR = 0x01;
  static constexpr std::uint8_t MCR_RTS = 0x02;
  static constexpr std::uint8_t MCR_OUT2 = 0x08;

  std::uint32_t baud() const;
  // Tells the line when speed or format differ from what it last heard.
  void report_format();
  void report_modem_lines();

  int com_;
  std::unique_ptr<serial_line> line_;
  // Power-on: 9600 bit/s, 8 data bits, no parity, one stop bit.
  std::uint16_t divisor_ = 12;
  std::uint8_t lcr_ = 0x03;
  std::uint8_t ier_ = 0;
  std::uint8_t mcr_ = 0;
  std::uint8_t received_ = 0;
  bool data_ready_ = false;
  bool overrun_ = false;
  std::uint32_t reported_baud_ = 0;
  std::uint8_t reported_lcr_ = 0;
  std::uint8_t reported_mcr_ = 0;
};

}  // namespace platform
