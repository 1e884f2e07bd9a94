// The interrupt-fed driver of one PC serial port (an 8250 / 16450 UART):
// reception into a 32768-byte ring through the receive interrupt,
// transmission polled with CTS flow control.
#pragma once

#include <cstdint>

#include "platform/pc.h"

constexpr std::uint16_t RX_RING_SIZE = 32768;

class serial {
 public:
  serial(std::int16_t port_number, std::int16_t baud, std::int16_t parity, std::int16_t data_bits,
         std::int16_t stop_bits);
  ~serial();
  serial(const serial&) = delete;
  serial& operator=(const serial&) = delete;

  serial& put_byte(std::uint8_t c);
  serial& put_text(const char* s);
  serial& get_byte(std::int16_t& out);
  void flush();

  std::int16_t status = 0;

  // Class-wide hardware state: only one port is open at a time.
  static std::uint16_t port_base;
  static std::uint8_t rx_ring[RX_RING_SIZE];
  static volatile std::uint16_t rx_read;
  static volatile std::uint16_t rx_write;
  static bool rx_overflow;
  static platform::interrupt_handler saved_irq3_vector;
  static platform::interrupt_handler saved_irq4_vector;

  static void receive_interrupt();

 private:
  bool select_port(std::int16_t port_number);
  bool set_baud(std::int32_t baud);
  bool set_format(std::int16_t parity, std::int16_t data_bits, std::int16_t stop_bits);
  void open_port();
  void close_port();
};
