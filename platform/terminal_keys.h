// The terminal's key input: the bytes read from the terminal go through
// the key decoder, and an unfinished sequence waits 50 ms on the
// platform's clock for its next byte (so an Escape alone is the Escape
// key only once that time has passed).
#pragma once

#include <functional>
#include <string_view>

#include "platform/clock.h"
#include "platform/key_decoder.h"
#include "platform/scheduler.h"

namespace platform {

constexpr micros LONE_ESCAPE_US = 50'000;

class terminal_keys {
 public:
  explicit terminal_keys(std::function<void(int)> sink);
  ~terminal_keys();
  terminal_keys(const terminal_keys&) = delete;
  terminal_keys& operator=(const terminal_keys&) = delete;

  // Bytes read from the terminal at time now.
  void feed(std::string_view bytes, micros now);
  bool pending() const { return decoder_.pending(); }

 private:
  key_decoder decoder_;
  event_id timer_ = 0;
  // When what is pending stops waiting for its next byte.
  micros expires_at_ = 0;
};

}  // namespace platform
