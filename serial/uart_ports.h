// The UART registers as offsets from the port's base address, and the
// interrupt controller's ports, as the driver programs them.
#pragma once

#include <cstdint>

namespace uart_port {

constexpr std::uint16_t DATA = 0;  // receive / transmit; divisor low byte with DLAB
constexpr std::uint16_t IER = 1;   // interrupt enable; divisor high byte with DLAB
constexpr std::uint16_t IIR = 2;
constexpr std::uint16_t LCR = 3;
constexpr std::uint16_t MCR = 4;
constexpr std::uint16_t LSR = 5;
constexpr std::uint16_t MSR = 6;

constexpr std::uint8_t LCR_DLAB = 0x80;
constexpr std::uint8_t MCR_DTR_RTS = 0x03;
constexpr std::uint8_t MCR_OUT2 = 0x08;
constexpr std::uint8_t IER_RECEIVED_DATA = 0x01;
constexpr std::uint8_t IIR_RECEIVED_DATA = 0x04;
constexpr std::uint8_t LSR_HOLDING_EMPTY = 0x20;
constexpr std::uint8_t MSR_CTS = 0x10;

constexpr std::uint16_t PIC_COMMAND = 0x20;
constexpr std::uint16_t PIC_MASK = 0x21;
constexpr std::uint8_t PIC_END_OF_INTERRUPT = 0x20;
constexpr std::uint8_t PIC_IRQ3 = 0x08;
constexpr std::uint8_t PIC_IRQ4 = 0x10;

constexpr int IRQ3_VECTOR = 0x0B;
constexpr int IRQ4_VECTOR = 0x0C;

constexpr std::uint16_t COM1_BASE = 0x3F8;

}  // namespace uart_port
