// The lone-Escape timer around the key decoder.
#include "platform/terminal_keys.h"

#include <utility>

namespace platform {

terminal_keys::terminal_keys(std::function<void(int)> sink) : decoder_(std::move(sink)) {}

terminal_keys::~terminal_keys() {
  if (timer_) cancel_event(timer_);
}

void terminal_keys::feed(std::string_view bytes, micros now) {
  if (timer_) cancel_event(timer_);
  timer_ = 0;
  // Bytes read once the wait is over do not join what was pending, even
  // when the program was too busy to run the timer in time.
  if (decoder_.pending() && now >= expires_at_) decoder_.expire();
  decoder_.feed(bytes);
  if (decoder_.pending()) {
    expires_at_ = now + LONE_ESCAPE_US;
    timer_ = schedule_at(expires_at_, [this] {
      timer_ = 0;
      decoder_.expire();
    });
  }
}

}  // namespace platform
