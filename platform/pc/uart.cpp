// The UART registers: what each read and write does, and what reaches the
// line.
#include "platform/pc/uart.h"

#include "platform/byte_path.h"
#include "platform/clock.h"
#include "platform/trace.h"

namespace platform {

void uart::wire(std::unique_ptr<serial_line> line) {
  line_ = std::move(line);
  data_ready_ = false;
  if (!line_) return;
  reported_baud_ = baud();
  reported_lcr_ = lcr_ & ~LCR_DLAB;
  line_->set_format(reported_baud_, reported_lcr_);
  reported_mcr_ = mcr_ & (MCR_DTR | MCR_RTS);
  line_->set_modem_lines(mcr_ & MCR_DTR, mcr_ & MCR_RTS);
}

void uart::power_on() {
  std::unique_ptr<serial_line> line = std::move(line_);
  *this = uart(com_);
  wire(std::move(line));
}

std::uint32_t uart::baud() const {
  // A divisor of 0 divides by 65536 on the chip.
  std::uint32_t divisor = divisor_ == 0 ? 65536u : divisor_;
  return 115200u / divisor;
}

BYTE_PATH std::uint8_t uart::read(int offset) {
  bool dlab = lcr_ & LCR_DLAB;
  switch (offset) {
    case UART_DATA:
      if (dlab) return divisor_ & 0xFF;
      data_ready_ = false;
      return received_;
    case UART_IER:
      return dlab ? divisor_ >> 8 : ier_;
    case UART_IIR:
      return (ier_ & 0x01) && data_ready_ ? 0x04 : 0x01;
    case UART_LCR:
      return lcr_;
    case UART_MCR:
      return mcr_;
    case UART_LSR: {
      // The transmitter hands every byte to the line at once, so the
      // holding and shift registers are always empty. Reading clears the
      // overrun bit.
      std::uint8_t status = 0x60 | (data_ready_ ? 0x01 : 0x00) | (overrun_ ? 0x02 : 0x00);
      overrun_ = false;
      return status;
    }
    case UART_MSR:
      return line_ && line_->cts() ? 0x10 : 0x00;
    default:
      return 0xFF;
  }
}

BYTE_PATH bool uart::write(int offset, std::uint8_t value) {
  const bool dlab = lcr_ & LCR_DLAB;
  const std::uint16_t divisor = divisor_;
  const std::uint8_t ier = ier_, lcr = lcr_, mcr = mcr_;
  switch (offset) {
    case UART_DATA:
      if (dlab) {
        divisor_ = (divisor_ & 0xFF00) | value;
        break;
      }
      if (!line_) break;
      if (tracing_bytes()) trace_byte(com_, trace_direction::TO_LINE, value, now_us());
      line_->send(value);
      return line_->answers_at_once();
    case UART_IER:
      if (dlab)
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
      else
        ier_ = value & 0x0F;
      break;
    case UART_LCR:
      lcr_ = value;
      if (!(lcr_ & LCR_DLAB)) report_format();
      break;
    case UART_MCR:
      mcr_ = value & 0x1F;
      report_modem_lines();
      break;
    default:
      // IIR (the FIFO control register of later chips), LSR and MSR take
      // no writes on this chip.
      break;
  }
  return divisor_ != divisor || ier_ != ier || lcr_ != lcr || mcr_ != mcr;
}

void uart::report_format() {
  if (!line_) return;
  std::uint32_t rate = baud();
  std::uint8_t format = lcr_ & ~LCR_DLAB;
  if (rate == reported_baud_ && format == reported_lcr_) return;
  reported_baud_ = rate;
  reported_lcr_ = format;
  line_->set_format(rate, format);
}

void uart::report_modem_lines() {
  if (!line_) return;
  std::uint8_t lines = mcr_ & (MCR_DTR | MCR_RTS);
  if (lines == reported_mcr_) return;
  reported_mcr_ = lines;
  line_->set_modem_lines(lines & MCR_DTR, lines & MCR_RTS);
}

BYTE_PATH bool uart::take_received() {
  if (data_ready_ || !line_) return false;
  std::optional<line_byte> in = line_->receive();
  if (!in) return false;
  received_ = in->byte;
  data_ready_ = true;
  overrun_ = overrun_ || in->overrun;
  if (tracing_bytes()) trace_byte(com_, trace_direction::FROM_LINE, in->byte, in->time);
  return true;
}

}  // namespace platform
