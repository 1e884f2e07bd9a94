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

  // The hardware state of the one open port, kept on its object: only one
  // port is open at a time. The ring's ends lie next to the port, not
  // behind the ring, so that a byte touches one page of them.
  std::uint16_t port_base = 0;
  volatile std::uint16_t rx_read = 0;
  volatile std::uint16_t rx_write = 0;
  bool rx_overflow = false;
  std::uint8_t rx_ring[RX_RING_SIZE] = {};
  platform::interrupt_vector saved_irq3_vector;
  platform::interrupt_vector saved_irq4_vector;

  // The receive interrupt of the port, installed with the object as its
  // context.
  void receive_interrupt();
  static void receive_interrupt_of(void* port);

 private:
  bool select_port(std::int16_t port_number);
  bool set_baud(std::int32_t baud);
  bool set_format(std::int16_t parity, std::int16_t data_bits, std::int16_t stop_bits);
  void open_port();
  void close_port();
};
