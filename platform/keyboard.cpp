// The key queue that read_key and key_available serve from; the terminal
// front end fills it in a program, script_keys in a test.
#include "platform/keyboard.h"

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/machine_state.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// How long one wait for a key lasts before it is simply started again.
constexpr micros KEY_WAIT_US = 60'000'000;

// The BIOS keyboard buffer's room, in keys.
constexpr std::size_t TYPED_KEYS_HELD = 15;

keyboard_state& state() { return the_machine().keyboard; }

// Keys queued: an extended key's two codes are one key.
std::size_t keys_queued(const std::deque<int>& queue) {
  std::size_t keys = 0;
  for (std::size_t i = 0; i < queue.size(); ++i, ++keys)
    if (queue[i] == 0) ++i;
  return keys;
}

}  // namespace

void push_key(int code) {
  keyboard_state& s = state();
  bool extended = s.scan_follows;
  s.scan_follows = code == 0 && !extended;
  if (s.scan_follows) return;
  if (keys_queued(s.queue) >= TYPED_KEYS_HELD) {
    write_char(7);
    return;
  }
  if (extended) s.queue.push_back(0);
  s.queue.push_back(code);
  wake_waiter();
}

void push_extended_key(std::uint8_t scan) {
  push_key(0);
  push_key(scan);
}

void script_keys(std::string_view keys) {
  for (char key : keys) state().queue.push_back(static_cast<std::uint8_t>(key));
}

void script_extended(std::uint8_t scan) {
  state().queue.push_back(0);
  state().queue.push_back(scan);
}

int keys_waiting() { return static_cast<int>(state().queue.size()); }

void set_key_wait_hook(key_wait_hook hook) { state().hook = std::move(hook); }

void reset_keyboard() {
  state().queue.clear();
  state().scan_follows = false;
  state().hook = nullptr;
}

int read_key() {
  keyboard_state& s = state();
  service();
  for (;;) {
    if (!s.queue.empty()) {
      int key = s.queue.front();
      s.queue.pop_front();
      return key;
    }
    if (s.hook) {
      // Copied: the hook may replace itself.
      key_wait_hook hook = s.hook;
      hook();
      if (!s.queue.empty()) continue;
    }
    if (!terminal_taken()) throw keyboard_exhausted();
    wait_until(now_us() + KEY_WAIT_US, true);
  }
}

bool key_available() {
  service();
  return !state().queue.empty();
}

}  // namespace platform
