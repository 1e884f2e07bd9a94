// The one scripted module line of the tests and benchmarks: it records what
// the UART sends and the settings it is given, echoes (or not), answers
// scripted texts, and offers the bytes a test queues.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_line.h"

namespace test_support {

class scripted_line final : public platform::serial_line {
 public:
  struct format {
    std::uint32_t baud;
    std::uint8_t line_control;
    bool operator==(const format&) const = default;
  };

  // What the module does with a byte the PC sends. A silent module sends
  // nothing at all, neither echo nor reply.
  bool silent = false;
  bool echo = false;
  std::uint8_t echo_xor = 0;  // non-zero: every echo is a wrong byte
  // Standing replies: every time the bytes sent end with a key, its value
  // follows the echo at once.
  std::map<std::string, std::string> replies;

  // Once the bytes sent since the previous answer end with trigger, reply
  // arrives delay_ms later. Answers fire once each, in the order given.
  void answer(std::string trigger, std::string reply, std::uint32_t delay_ms = 0);
  // Bytes that arrive delay_ms from now, unasked.
  void arrive(const std::string& bytes, std::uint32_t delay_ms);

  // Bytes offered to the UART, each due at once.
  std::deque<std::uint8_t> incoming;
  // True when every byte that has arrived was taken by the UART.
  bool drained() const { return incoming.empty(); }

  // What the UART sent, with the time each byte was handed over.
  std::vector<std::uint8_t> sent;
  std::vector<platform::micros> sent_at;
  std::string sent_text() const { return {sent.begin(), sent.end()}; }
  int count(char c) const;
  void clear_sent();

  std::vector<format> formats;  // every set_format call, in order
  bool clear_to_send = true;
  bool dtr = false;
  bool rts = false;

  void send(std::uint8_t byte) override;
  void set_format(std::uint32_t baud, std::uint8_t line_control) override { formats.push_back({baud, line_control}); }
  void set_modem_lines(bool dtr_on, bool rts_on) override {
    dtr = dtr_on;
    rts = rts_on;
  }
  bool cts() const override { return clear_to_send; }
  std::optional<platform::line_byte> receive() override;

 private:
  struct rule {
    std::string trigger;
    std::string reply;
    std::uint32_t delay_ms;
  };
  void queue(const std::string& bytes);
  std::deque<rule> rules_;
  std::string since_answer_;
};

// Wires a fresh scripted line to COM1 or COM2; the port owns it.
scripted_line& wire_scripted_line(int com);

}  // namespace test_support
