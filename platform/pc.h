// The PC hardware that the serial driver programs: I/O ports (the UARTs of
// COM1 at 0x3F8 and COM2 at 0x2F8, the 8259 PIC at 0x20 and 0x21), the BIOS
// data area, the interrupt vectors and the processor's interrupt flag.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

std::uint8_t port_in(std::uint16_t port);
void port_out(std::uint16_t port, std::uint8_t value);

// A 16-bit word of memory in the BIOS data area (segment 0x0040):
// 0040:0000 is the COM1 base address (0x3F8, or 0 when COM1 is wired to
// nothing), 0040:0002 the COM2 one.
std::uint16_t bios_word(std::uint16_t segment, std::uint16_t offset);

// Interrupt vectors. IRQ 3 is vector 0x0B, IRQ 4 vector 0x0C. A vector
// holds its handler and the context the handler is called with, as a Linux
// interrupt handler is given its dev_id; an empty vector calls nothing.
struct interrupt_vector {
  void (*handler)(void* context) = nullptr;
  void* context = nullptr;
  bool operator==(const interrupt_vector&) const = default;
};
interrupt_vector get_vector(int number);
void set_vector(int number, interrupt_vector vector);

// The processor's interrupt flag (CLI / STI).
void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();

// Tests: sees every port access once it is done; a read carries the value
// it returned. An empty function removes the observer (reset_pc does too).
struct port_access {
  bool is_write = false;
  std::uint16_t port = 0;
  std::uint8_t value = 0;
  bool operator==(const port_access&) const = default;
};
using port_observer = std::function<void(const port_access&)>;
void set_port_observer(port_observer observer);

}  // namespace platform
