// Shared test line: forwards to the simulator's line and passes the
// module's bytes on until a given count, then holds them back, so that the
// module falls silent in the middle of whatever it was sending; it also
// measures the gaps between the bytes that cross it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/serial_line.h"

namespace test_support {

class silencing_line : public platform::serial_line {
 public:
  explicit silencing_line(std::unique_ptr<platform::serial_line> inner) : inner_(std::move(inner)) {}

  std::optional<long> allowed;  // bytes still let through; nothing = no limit
  std::uint32_t last_event_ms = 0;
  std::uint32_t longest_gap_ms = 0;  // between two bytes crossing the line

  void send(std::uint8_t byte) override {
    event();
    inner_->send(byte);
  }
  void set_format(std::uint32_t baud, std::uint8_t lcr) override { inner_->set_format(baud, lcr); }
  void set_modem_lines(bool dtr, bool rts) override { inner_->set_modem_lines(dtr, rts); }
  bool cts() const override { return inner_->cts(); }
  std::optional<platform::line_byte> receive() override {
    if (allowed && *allowed == 0) return std::nullopt;
    std::optional<platform::line_byte> b = inner_->receive();
    if (b) {
      event();
      if (allowed) --*allowed;
    }
    return b;
  }
  // Drops whatever the module still has to say.
  void drain() {
    allowed.reset();
    while (inner_->receive()) {
    }
  }

 private:
  void event() {
    const std::uint32_t now = platform::millis();
    longest_gap_ms = std::max(longest_gap_ms, now - last_event_ms);
    last_event_ms = now;
  }

  std::unique_ptr<platform::serial_line> inner_;
};

}  // namespace test_support
