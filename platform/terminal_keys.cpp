// The lone-Escape timer around the key decoder.
#include "platform/terminal_keys.h"

#include <utility>

namespace platform {

terminal_keys::terminal_keys(std::function<void(int)> sink) : decoder_(std::move(sink)) {}

terminal_keys::~terminal_keys() {
  if (timer_) cancel_event(timer_);
}

void terminal_keys::feed(std::string_view bytes, micros now) {
  decoder_.feed(bytes);
  if (timer_) cancel_event(timer_);
  timer_ = 0;
  if (decoder_.pending())
    timer_ = schedule_at(now + LONE_ESCAPE_US, [this] {
      timer_ = 0;
      decoder_.expire();
    });
}

}  // namespace platform
