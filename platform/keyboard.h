// Where key codes come from: the terminal front end in a program, a
// scripted keyboard in tests. Codes are DOS codes: a byte, or 0 then a PC
// scan code for an extended key.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace platform {

// DOS codes of the plain keys the programs test for.
enum key_code : int { KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESCAPE = 27 };

// PC scan codes of the extended keys the programs use.
enum scan_code : std::uint8_t {
  SCAN_F1 = 0x3B, SCAN_F2 = 0x3C, SCAN_F3 = 0x3D, SCAN_F4 = 0x3E,
  SCAN_F5 = 0x3F, SCAN_F6 = 0x40, SCAN_F7 = 0x41, SCAN_F8 = 0x42,
  SCAN_F9 = 0x43, SCAN_F10 = 0x44, SCAN_F11 = 0x85, SCAN_F12 = 0x86,
  SCAN_HOME = 0x47, SCAN_UP = 0x48, SCAN_PAGE_UP = 0x49, SCAN_LEFT = 0x4B,
  SCAN_RIGHT = 0x4D, SCAN_END = 0x4F, SCAN_DOWN = 0x50, SCAN_PAGE_DOWN = 0x51,
  SCAN_INSERT = 0x52, SCAN_DELETE = 0x53, SCAN_SHIFT_TAB = 0x0F,
  SCAN_ALT_F4 = 0x6B,
};

// Queues a key typed at the keyboard for read_key (the front end calls
// this): a code, or 0 then a scan code for an extended key. The queue holds
// 15 typed keys, as the BIOS's buffer does; a key beyond them is dropped
// with a bell.
void push_key(int code);
void push_extended_key(std::uint8_t scan);

// Tests: the scripted keyboard. Each byte of keys is one key code.
void script_keys(std::string_view keys);
void script_extended(std::uint8_t scan);
// Keys still waiting.
int keys_waiting();

// Thrown by read_key when no key can ever come: the scripted keyboard is
// empty and no terminal is attached. Ends a test instead of hanging it.
struct keyboard_exhausted : std::runtime_error {
  keyboard_exhausted() : std::runtime_error("scripted keyboard exhausted") {}
};

// A test hook run whenever the program waits for a key with none queued;
// it may queue keys (for instance after looking at the screen).
using key_wait_hook = std::function<void()>;
void set_key_wait_hook(key_wait_hook hook);

// Tests, between the cases of one machine: empty queue, no hook.
void reset_keyboard();

}  // namespace platform
