// A serial line that counts the bytes the PC receives, passing everything
// on, so a benchmark can give its wake-ups per byte.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/serial_line.h"

namespace bench {

class counting_line final : public platform::serial_line {
 public:
  explicit counting_line(std::unique_ptr<platform::serial_line> inner) : inner_(std::move(inner)) {}
  void send(std::uint8_t b) override { inner_->send(b); }
  void set_format(std::uint32_t baud, std::uint8_t lcr) override { inner_->set_format(baud, lcr); }
  void set_modem_lines(bool dtr, bool rts) override { inner_->set_modem_lines(dtr, rts); }
  bool cts() const override { return inner_->cts(); }
  std::optional<platform::line_byte> receive() override {
    std::optional<platform::line_byte> b = inner_->receive();
    if (b) ++received;
    return b;
  }
  static inline std::uint64_t received = 0;

 private:
  std::unique_ptr<platform::serial_line> inner_;
};

}  // namespace bench
