// Shared test set-up: the screen side of a fresh program.
#pragma once

#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/screen_kit.h"

namespace test_support {

// Between the cases of one test: a blank console, an empty keyboard
// without a wait hook, and the screen kit's state cleared.
inline void reset_screen_and_keys() {
  platform::reset_console();
  platform::reset_keyboard();
  the_program().screen_kit = screen_kit_state{};
}

}  // namespace test_support
