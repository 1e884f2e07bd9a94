// A scriptable module on a serial line for the link tests: it echoes every
// byte it gets (or a wrong byte, or nothing) and answers scripted texts
// with scripted bytes at a given delay, on the machine's clock.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scheduler.h"
#include "platform/serial_line.h"

namespace link_test {

struct sent_byte {
  std::uint8_t byte;
  platform::micros time;
};

class fake_module_line : public platform::serial_line {
 public:
  bool echo = true;
  std::uint8_t echo_xor = 0;  // non-zero: every echo is a wrong byte
  bool dtr = false;
  std::vector<sent_byte> sent;

  // Once the bytes sent since the previous answer end with trigger, reply
  // arrives delay_ms later. Answers fire once each, in the order given.
  void answer(std::string trigger, std::string reply, std::uint32_t delay_ms = 0) {
    rules_.push_back({std::move(trigger), std::move(reply), delay_ms});
  }

  // Bytes that arrive delay_ms from now, unasked.
  void arrive(const std::string& bytes, std::uint32_t delay_ms) {
    platform::schedule_at(platform::now_us() + std::uint64_t{delay_ms} * 1000, [this, bytes] {
      for (char c : bytes) incoming_.push_back(static_cast<std::uint8_t>(c));
    });
  }

  // True when every byte that has arrived was taken by the UART.
  bool drained() const { return incoming_.empty(); }

  std::string sent_text() const {
    std::string text;
    for (const sent_byte& b : sent) text += static_cast<char>(b.byte);
    return text;
  }

  void send(std::uint8_t byte) override {
    sent.push_back({byte, platform::now_us()});
    if (echo) incoming_.push_back(byte ^ echo_xor);
    since_answer_ += static_cast<char>(byte);
    if (rules_.empty()) return;
    const rule& next = rules_.front();
    if (since_answer_.size() >= next.trigger.size() &&
        since_answer_.compare(since_answer_.size() - next.trigger.size(), next.trigger.size(), next.trigger) == 0) {
      arrive(next.reply, next.delay_ms);
      rules_.pop_front();
      since_answer_.clear();
    }
  }
  void set_format(std::uint32_t, std::uint8_t) override {}
  void set_modem_lines(bool dtr_on, bool) override { dtr = dtr_on; }
  bool cts() const override { return true; }
  std::optional<std::uint8_t> receive() override {
    if (incoming_.empty()) return std::nullopt;
    std::uint8_t byte = incoming_.front();
    incoming_.pop_front();
    return byte;
  }

 private:
  struct rule {
    std::string trigger;
    std::string reply;
    std::uint32_t delay_ms;
  };
  std::deque<rule> rules_;
  std::string since_answer_;
  std::deque<std::uint8_t> incoming_;
};

// Wires the port to a new fake module and returns it (the port owns it).
inline fake_module_line& wire_fake(int com) {
  auto line = std::make_unique<fake_module_line>();
  fake_module_line& module = *line;
  platform::wire_port(com, std::move(line));
  return module;
}

}  // namespace link_test
