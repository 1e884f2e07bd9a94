// The key decoder: one handler per mode over the terminal's bytes, with
// the key forms kept in tables.
#include "platform/key_decoder.h"

#include <span>
#include <utility>

#include "platform/keyboard.h"

namespace platform {
namespace {

struct final_key {
  char final;
  std::uint8_t scan;
};

// ESC [ x and ESC O x (xterm, VT220 application mode; rxvt and the Linux
// console share most of them).
constexpr final_key LETTER_KEYS[] = {
    {'A', SCAN_UP},  {'B', SCAN_DOWN}, {'C', SCAN_RIGHT}, {'D', SCAN_LEFT}, {'H', SCAN_HOME},
    {'F', SCAN_END}, {'P', SCAN_F1},   {'Q', SCAN_F2},    {'R', SCAN_F3},   {'S', SCAN_F4},
};

// ESC [ [ x: the Linux console's F1 to F5.
constexpr final_key LINUX_KEYS[] = {
    {'A', SCAN_F1}, {'B', SCAN_F2}, {'C', SCAN_F3}, {'D', SCAN_F4}, {'E', SCAN_F5},
};

struct number_key {
  int number;
  std::uint8_t scan;
};

// ESC [ n ~ (VT220, xterm, the Linux console; rxvt ends with $, ^ or @
// when a modifier is held).
constexpr number_key NUMBER_KEYS[] = {
    {1, SCAN_HOME},  {2, SCAN_INSERT}, {3, SCAN_DELETE}, {4, SCAN_END},   {5, SCAN_PAGE_UP},
    {6, SCAN_PAGE_DOWN}, {7, SCAN_HOME}, {8, SCAN_END},  {11, SCAN_F1},   {12, SCAN_F2},
    {13, SCAN_F3},   {14, SCAN_F4},    {15, SCAN_F5},    {17, SCAN_F6},   {18, SCAN_F7},
    {19, SCAN_F8},   {20, SCAN_F9},    {21, SCAN_F10},   {23, SCAN_F11},  {24, SCAN_F12},
};

// The PC's Ctrl+2, the key that sends NUL: no program gives it a meaning.
constexpr std::uint8_t SCAN_CTRL_2 = 0x03;

// Longest escape sequence kept (ESC and the introducer included); anything
// longer is noise and dropped.
constexpr int MAX_SEQUENCE = 32;

// A parameter is held up to this; larger ones name no key either.
constexpr int MAX_NUMBER = 9999;

// A key with its xterm modifier parameter, 1 + (1 Shift, 2 Alt, 4 Ctrl):
// Alt+F4 has a code of its own, other keys are the same with or without.
std::uint8_t with_modifier(std::uint8_t scan, int modifier) {
  bool alt = modifier >= 2 && ((modifier - 1) & 2) != 0;
  return scan == SCAN_F4 && alt ? std::uint8_t{SCAN_ALT_F4} : scan;
}

const final_key* find_final(std::span<const final_key> keys, char final) {
  for (const final_key& key : keys)
    if (key.final == final) return &key;
  return nullptr;
}

}  // namespace

key_decoder::key_decoder(std::function<void(int)> sink) : sink_(std::move(sink)) {}

void key_decoder::feed(std::string_view bytes) {
  for (char byte : bytes) take(static_cast<std::uint8_t>(byte));
}

void key_decoder::expire() {
  bool lone_escape = mode_ == mode::ESCAPE;
  to_text();
  if (lone_escape) sink_(KEY_ESCAPE);
}

void key_decoder::extended(std::uint8_t scan) {
  sink_(0);
  sink_(scan);
}

void key_decoder::take(std::uint8_t byte) {
  switch (mode_) {
    case mode::TEXT: text(byte); return;
    case mode::UTF8: utf8(byte); return;
    case mode::ESCAPE: escape(byte); return;
    default: break;
  }
  // Inside a CSI, SS3 or Linux console sequence: an Escape starts a new
  // one, a control byte ends it unfinished and counts on its own.
  if (byte == 27) {
    mode_ = mode::ESCAPE;
  } else if (byte < 0x20 || byte >= 0x7F) {
    to_text();
    text(byte);
  } else if (mode_ == mode::LINUX) {
    linux_console(byte);
  } else if (mode_ == mode::SKIP || sequence_.length + 2 >= MAX_SEQUENCE) {
    skip(byte);
  } else {
    csi(byte);
  }
}

void key_decoder::text(std::uint8_t byte) {
  if (byte == 27) {
    mode_ = mode::ESCAPE;
  } else if (byte == 0) {
    extended(SCAN_CTRL_2);
  } else if (byte == 0x7F || byte == 8) {
    sink_(KEY_BACKSPACE);
  } else if (byte == 10 || byte == 13) {
    sink_(KEY_ENTER);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    mode_ = mode::UTF8;
    utf8_needed_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    utf8_value_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
  } else if (byte < 0x80) {
    sink_(byte);
  }
  // Other bytes from 0x80 are not UTF-8 and are dropped.
}

void key_decoder::utf8(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    // A broken sequence is dropped; the new byte starts afresh.
    to_text();
    text(byte);
    return;
  }
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
  if (--utf8_needed_ > 0) return;
  to_text();
  // Only the Latin-1 range has a DOS byte; other characters are dropped.
  if (utf8_value_ >= 0xA0 && utf8_value_ <= 0xFF) sink_(static_cast<int>(utf8_value_));
}

void key_decoder::escape(std::uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    sequence_ = sequence{};
    sequence_.introducer = static_cast<char>(byte);
    mode_ = mode::CSI;
  } else if (byte == 27) {
    // Escape pressed twice: the first one is a key of its own.
    sink_(KEY_ESCAPE);
  } else {
    // Alt and a key, or noise: swallowed with its Escape.
    to_text();
  }
}

void key_decoder::csi(std::uint8_t byte) {
  sequence& s = sequence_;
  if (s.introducer == '[' && s.length == 0 && byte == '[') {
    mode_ = mode::LINUX;
    return;
  }
  // rxvt ends a shifted key with $ ("ESC [ 2 $"), otherwise an
  // intermediate byte.
  bool rxvt_shift = s.introducer == '[' && byte == '$' && s.length > 0;
  if (byte >= 0x40 || rxvt_shift) {
    to_text();
    if (s.introducer == '[')
      finish_csi(static_cast<char>(byte));
    else
      finish_ss3(static_cast<char>(byte));
    return;
  }
  ++s.length;
  if (byte == ';') {
    ++s.fields;
  } else if (byte >= '0' && byte <= '9') {
    if (s.fields <= 2) {
      int& number = s.numbers[s.fields - 1];
      number = number >= MAX_NUMBER ? MAX_NUMBER : number * 10 + (byte - '0');
    }
  } else {
    s.other = true;
  }
}

void key_decoder::linux_console(std::uint8_t byte) {
  to_text();
  if (const final_key* key = find_final(LINUX_KEYS, static_cast<char>(byte))) extended(key->scan);
}

void key_decoder::skip(std::uint8_t byte) {
  // Too long to be a key: swallowed up to its final byte.
  mode_ = byte >= 0x40 ? mode::TEXT : mode::SKIP;
}

void key_decoder::finish_csi(char final) {
  const sequence& s = sequence_;
  if (s.other) return;
  int first = s.numbers[0];
  int modifier = s.numbers[1];
  if (final == 'Z' && s.length == 0) {
    extended(SCAN_SHIFT_TAB);
    return;
  }
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    for (const number_key& key : NUMBER_KEYS)
      if (key.number == first) {
        extended(with_modifier(key.scan, modifier));
        return;
      }
    return;
  }
  // Letters take no number but 1 before a modifier ("1;5A").
  if (!(s.length == 0 || (first == 1 && s.fields > 1))) return;
  if (const final_key* key = find_final(LETTER_KEYS, final)) extended(with_modifier(key->scan, modifier));
}

void key_decoder::finish_ss3(char final) {
  // ESC O, an optional modifier number, and the final.
  const sequence& s = sequence_;
  if (s.other || s.fields > 1) return;
  if (final == 'M') {
    sink_(KEY_ENTER);
    return;
  }
  if (const final_key* key = find_final(LETTER_KEYS, final)) extended(with_modifier(key->scan, s.numbers[0]));
}

}  // namespace platform
