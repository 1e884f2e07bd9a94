// A line for tests: it records what the UART sends and the settings it is
// given, and offers the bytes a test queues, one per service.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/serial_line.h"

namespace platform {

class test_line final : public serial_line {
 public:
  struct format {
    std::uint32_t baud;
    std::uint8_t line_control;
    bool operator==(const format&) const = default;
  };

  void send(std::uint8_t byte) override { sent.push_back(byte); }
  void set_format(std::uint32_t baud, std::uint8_t line_control) override {
    formats.push_back({baud, line_control});
  }
  void set_modem_lines(bool dtr_on, bool rts_on) override {
    dtr = dtr_on;
    rts = rts_on;
  }
  bool cts() const override { return clear_to_send; }
  std::optional<std::uint8_t> receive() override {
    if (incoming.empty()) return std::nullopt;
    std::uint8_t byte = incoming.front();
    incoming.pop_front();
    return byte;
  }

  std::vector<std::uint8_t> sent;
  std::vector<format> formats;  // every set_format call, in order
  std::deque<std::uint8_t> incoming;
  bool clear_to_send = true;
  bool dtr = false;
  bool rts = false;
};

// Wires a fresh test line to COM1 or COM2; the port owns it.
inline test_line& wire_test_line(int com) {
  auto line = std::make_unique<test_line>();
  test_line& wired = *line;
  wire_port(com, std::move(line));
  return wired;
}

}  // namespace platform
