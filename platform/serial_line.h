// What a UART's pins are wired to: a host tty, the simulated module, or
// nothing. The UART model holds no file descriptor and no clock; it talks to
// its line only through this narrow interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/clock.h"

namespace platform {

// A byte the line delivers to the UART. Sixteen bytes: a queue of them is
// indexed with a shift, not a multiply.
struct line_byte {
  std::uint8_t byte = 0;
  // The line dropped bytes since the last byte it offered (its host queue
  // was full): the UART reports an overrun as it takes this one.
  bool overrun = false;
  // When its stop bit was on the wire: what the trace shows.
  micros time = 0;
};

class serial_line {
 public:
  virtual ~serial_line() = default;
  // The transmitter hands each byte over at once; the line paces it.
  virtual void send(std::uint8_t byte) = 0;
  // Called when the divisor latch closes (or the line control register is
  // written with the latch closed) and the speed or format changed, and
  // once when the line is wired.
  virtual void set_format(std::uint32_t baud, std::uint8_t line_control) = 0;
  // Called when DTR or RTS change, and once when the line is wired.
  virtual void set_modem_lines(bool dtr, bool rts) = 0;
  virtual bool cts() const = 0;
  // The next received byte whose time has come, taken off the line. A line
  // whose next byte is due later schedules an event at that time, so that
  // waits wake for it.
  virtual std::optional<line_byte> receive() = 0;
  // Whether a byte sent may change what receive() offers, so that the
  // machine must look at the line again. A line whose answers come from
  // outside the process (a host tty) says no: what it reads is noted as it
  // comes, and a service after each byte sent would find nothing new.
  virtual bool answers_at_once() const { return true; }
};

// The time one byte takes on a line at the rate: a start bit, 8 data bits
// and a stop bit.
constexpr micros byte_time_us(std::uint32_t baud) { return baud == 0 ? 0 : 10'000'000ull / baud; }

// Wires COM1 (1) or COM2 (2) to a line; nullptr wires it to nothing. The
// BIOS data area word of the port follows (base address or 0).
void wire_port(int com, std::unique_ptr<serial_line> line);
serial_line* wired_line(int com);

// Tests: both ports wired to nothing, UARTs, PIC, vectors and interrupt
// flag back to their power-on state.
void reset_pc();

}  // namespace platform
