// The PC's serial hardware in one place: the two UARTs, the interrupt
// controller, the vectors and the interrupt flag; the port bus that reaches
// them, and the delivery of the receive interrupt between platform calls.
#include <array>

#include "platform/byte_path.h"
#include "platform/machine.h"
#include "platform/machine_state.h"
#include "platform/pc.h"
#include "platform/pc/pic.h"
#include "platform/pc/uart.h"
#include "platform/serial_line.h"

namespace platform {
namespace {

constexpr std::array<std::uint16_t, 2> COM_BASES = {0x3F8, 0x2F8};
constexpr std::array<int, 2> COM_IRQS = {4, 3};
constexpr int IRQ_VECTOR_BASE = 8;

pc_state& hardware() { return the_machine().pc; }

// The UART index behind a port, or -1.
BYTE_PATH int uart_at(std::uint16_t port) {
  for (std::size_t i = 0; i < COM_BASES.size(); ++i)
    if (port >= COM_BASES[i] && port < COM_BASES[i] + UART_REGISTER_COUNT) return static_cast<int>(i);
  return -1;
}

// The ports in the order of their interrupts' priority. The loops over them
// are unrolled, so that each test is on constants.
constexpr std::array<std::size_t, 2> BY_PRIORITY = {1, 0};

// The CPU would take the port's interrupt now. Inline: it is asked for
// both ports several times for each byte on the line.
[[gnu::always_inline]] inline bool takes_interrupt(const pc_state& hw, std::size_t i) {
  const int irq = COM_IRQS[i];
  return hw.ports[i].interrupt_line() && hw.interrupt_flag && hw.controller.accepts(irq) &&
         hw.vectors[IRQ_VECTOR_BASE + irq].handler;
}

// What a CPU does between two instructions: take the highest-priority
// interrupt that the controller lets through, if the flag allows.
BYTE_PATH void deliver_interrupts() {
  pc_state& hw = hardware();
#pragma GCC unroll 2
  for (std::size_t i : BY_PRIORITY) {
    if (!takes_interrupt(hw, i)) continue;
    const int irq = COM_IRQS[i];
    const interrupt_vector vector = hw.vectors[IRQ_VECTOR_BASE + irq];
    hw.controller.begin_service(irq);
    note_change();
    hw.interrupt_flag = false;
    vector.handler(vector.context);
    // The return from the interrupt restores the flags as they were.
    hw.interrupt_flag = true;
    wake_waiter();
  }
}

}  // namespace

// Every byte whose time has come enters its UART, each followed by the
// interrupt that takes it, so that the ring holds what a PC's would by now.
// A byte already waiting in a register (interrupts were off) goes first; a
// handler that leaves the byte in the register stops the loop.
BYTE_PATH void service_pc() {
  deliver_interrupts();
  for (;;) {
    bool took = false;
    for (uart& port : hardware().ports) took = port.take_received() || took;
    if (!took) return;
    note_change();
    deliver_interrupts();
  }
}

BYTE_PATH bool interrupt_waiting() {
  const pc_state& hw = hardware();
#pragma GCC unroll 2
  for (std::size_t i : BY_PRIORITY)
    if (takes_interrupt(hw, i)) return true;
  return false;
}

BYTE_PATH std::uint8_t port_in(std::uint16_t port) {
  service();
  pc_state& hw = hardware();
  std::uint8_t value = 0xFF;
  if (int i = uart_at(port); i >= 0) {
    // Reading the byte frees the register for the next one.
    const bool held = hw.ports[i].holds_byte();
    value = hw.ports[i].read(port - COM_BASES[i]);
    if (held && !hw.ports[i].holds_byte()) note_change();
  } else if (port == pic::COMMAND_PORT || port == pic::MASK_PORT)
    value = hw.controller.read(port);
  if (hw.observer) hw.observer(port_access{false, port, value});
  return value;
}

// A write is not preceded by a service: what one would bring in (a byte
// whose time has come, its interrupt) comes as well right after the write,
// at the next port read or wait, as it may on a PC.
BYTE_PATH void port_out(std::uint16_t port, std::uint8_t value) {
  pc_state& hw = hardware();
  if (int i = uart_at(port); i >= 0) {
    if (hw.ports[i].write(port - COM_BASES[i], value)) note_change();
  } else if (port == pic::COMMAND_PORT || port == pic::MASK_PORT) {
    hw.controller.write(port, value);
    note_change();
  }
  if (hw.observer) hw.observer(port_access{true, port, value});
}

std::uint16_t bios_word(std::uint16_t segment, std::uint16_t offset) {
  std::uint32_t address = (std::uint32_t{segment} << 4) + offset;
  for (std::size_t i = 0; i < COM_BASES.size(); ++i)
    if (address == 0x400 + 2 * i) return hardware().ports[i].line() ? COM_BASES[i] : 0;
  return 0;
}

interrupt_vector get_vector(int number) {
  if (number < 0 || number > 255) return {};
  return hardware().vectors[number];
}

void set_vector(int number, interrupt_vector vector) {
  if (number < 0 || number > 255) return;
  hardware().vectors[number] = vector;
  note_change();
}

BYTE_PATH void disable_interrupts() { hardware().interrupt_flag = false; }
BYTE_PATH void enable_interrupts() {
  if (hardware().interrupt_flag) return;
  hardware().interrupt_flag = true;
  // Only an interrupt held back by the flag gives a service work.
  if (interrupt_waiting()) note_change();
}
bool interrupts_enabled() { return hardware().interrupt_flag; }

void set_port_observer(port_observer observer) { hardware().observer = std::move(observer); }

void wire_port(int com, std::unique_ptr<serial_line> line) {
  if (com < 1 || com > 2) return;
  hardware().ports[com - 1].wire(std::move(line));
  note_change();
}

serial_line* wired_line(int com) {
  if (com < 1 || com > 2) return nullptr;
  return hardware().ports[com - 1].line();
}

void reset_pc() {
  pc_state& hw = hardware();
  for (uart& port : hw.ports) {
    port.wire(nullptr);
    port.power_on();
  }
  hw.controller.power_on();
  hw.vectors.fill({});
  hw.interrupt_flag = true;
  hw.observer = nullptr;
  note_change();
}

}  // namespace platform
