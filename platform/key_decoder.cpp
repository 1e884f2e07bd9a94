// The key decoder: a small state machine over the terminal's bytes, with
// the key forms kept in tables.
#include "platform/key_decoder.h"

#include <cstdlib>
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

// Longest escape sequence kept; anything longer is noise and dropped.
constexpr std::size_t MAX_SEQUENCE = 32;

// A key with its xterm modifier parameter, 1 + (1 Shift, 2 Alt, 4 Ctrl):
// Alt+F4 has a code of its own, other keys are the same with or without.
std::uint8_t with_modifier(std::uint8_t scan, int modifier) {
  bool alt = modifier >= 2 && ((modifier - 1) & 2) != 0;
  return scan == SCAN_F4 && alt ? std::uint8_t{SCAN_ALT_F4} : scan;
}

// The numbers of a parameter text "1;5" (empty fields count as 0).
void parameters(const std::string& text, int& first, int& second) {
  std::size_t semicolon = text.find(';');
  first = std::atoi(text.substr(0, semicolon).c_str());
  second = semicolon == std::string::npos ? 0 : std::atoi(text.substr(semicolon + 1).c_str());
}

}  // namespace

key_decoder::key_decoder(std::function<void(int)> sink) : sink_(std::move(sink)) {}

key_decoder::~key_decoder() {
  if (timer_) cancel_event(timer_);
}

void key_decoder::feed(std::string_view bytes, micros now) {
  for (char byte : bytes) take(static_cast<std::uint8_t>(byte));
  if (timer_) cancel_event(timer_);
  timer_ = 0;
  if (pending())
    timer_ = schedule_at(now + LONE_ESCAPE_US, [this] {
      timer_ = 0;
      expire();
    });
}

void key_decoder::expire() {
  if (timer_) cancel_event(timer_);
  timer_ = 0;
  bool lone_escape = mode_ == mode::ESCAPE;
  held_.clear();
  mode_ = mode::TEXT;
  if (lone_escape) sink_(27);
}

void key_decoder::extended(std::uint8_t scan) {
  sink_(0);
  sink_(scan);
}

void key_decoder::take(std::uint8_t byte) {
  switch (mode_) {
    case mode::TEXT:
      plain(byte);
      return;
    case mode::UTF8:
      if ((byte & 0xC0) != 0x80) {
        // A broken sequence is dropped; the new byte starts afresh.
        held_.clear();
        mode_ = mode::TEXT;
        plain(byte);
        return;
      }
      utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
      if (--utf8_needed_ > 0) return;
      held_.clear();
      mode_ = mode::TEXT;
      // Only the Latin-1 range has a DOS byte; other characters are dropped.
      if (utf8_value_ >= 0xA0 && utf8_value_ <= 0xFF) sink_(static_cast<int>(utf8_value_));
      return;
    case mode::ESCAPE:
      if (byte == '[') {
        held_ += static_cast<char>(byte);
        mode_ = mode::CSI;
      } else if (byte == 'O') {
        held_ += static_cast<char>(byte);
        mode_ = mode::SS3;
      } else if (byte == 27) {
        // Escape pressed twice: the first one is a key of its own.
        sink_(27);
      } else {
        // Alt and a key, or noise: swallowed with its Escape.
        held_.clear();
        mode_ = mode::TEXT;
      }
      return;
    default:
      break;
  }
  // Inside a CSI, SS3 or Linux console sequence.
  if (byte == 27) {
    held_ = "\x1b";
    mode_ = mode::ESCAPE;
    return;
  }
  if (byte < 0x20 || byte >= 0x7F) {
    held_.clear();
    mode_ = mode::TEXT;
    plain(byte);
    return;
  }
  if (mode_ == mode::SKIP || held_.size() >= MAX_SEQUENCE) {
    // Too long to be a key: swallowed up to its final byte.
    mode_ = byte >= 0x40 ? mode::TEXT : mode::SKIP;
    held_ = mode_ == mode::SKIP ? "\x1b" : "";
    return;
  }
  held_ += static_cast<char>(byte);
  if (mode_ == mode::CSI && held_ == "\x1b[[") {
    mode_ = mode::CSI_LINUX;
    return;
  }
  if (mode_ == mode::CSI_LINUX) {
    for (const final_key& key : LINUX_KEYS)
      if (key.final == static_cast<char>(byte)) extended(key.scan);
    held_.clear();
    mode_ = mode::TEXT;
    return;
  }
  // rxvt ends a shifted key with $ ("ESC [ 2 $"), otherwise an
  // intermediate byte.
  bool rxvt_shift = mode_ == mode::CSI && byte == '$' && held_.size() > 3;
  if (byte >= 0x40 || rxvt_shift) {
    if (mode_ == mode::CSI)
      finish_csi();
    else
      finish_ss3();
    held_.clear();
    mode_ = mode::TEXT;
  }
}

void key_decoder::plain(std::uint8_t byte) {
  if (byte == 27) {
    held_ = "\x1b";
    mode_ = mode::ESCAPE;
  } else if (byte == 0x7F || byte == 8) {
    sink_(8);
  } else if (byte == 10 || byte == 13) {
    sink_(13);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    held_ = static_cast<char>(byte);
    mode_ = mode::UTF8;
    utf8_needed_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    utf8_value_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
  } else if (byte < 0x80) {
    sink_(byte);
  }
  // Other bytes from 0x80 are not UTF-8 and are dropped.
}

void key_decoder::finish_csi() {
  // held_ is ESC [ parameters final.
  char final = held_.back();
  std::string text = held_.substr(2, held_.size() - 3);
  if (text.find_first_not_of("0123456789;") != std::string::npos) return;
  int first, second;
  parameters(text, first, second);
  if (final == 'Z' && text.empty()) {
    extended(SCAN_SHIFT_TAB);
    return;
  }
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    for (const number_key& key : NUMBER_KEYS)
      if (key.number == first) {
        extended(with_modifier(key.scan, second));
        return;
      }
    return;
  }
  // Letters take no number but 1 before a modifier ("1;5A").
  if (!(text.empty() || (first == 1 && text.find(';') != std::string::npos))) return;
  for (const final_key& key : LETTER_KEYS)
    if (key.final == final) {
      extended(with_modifier(key.scan, second));
      return;
    }
}

void key_decoder::finish_ss3() {
  // held_ is ESC O, an optional modifier digit, and the final.
  char final = held_.back();
  std::string text = held_.substr(2, held_.size() - 3);
  if (text.find_first_not_of("0123456789") != std::string::npos) return;
  int modifier = text.empty() ? 0 : std::atoi(text.c_str());
  if (final == 'M') {
    sink_(13);
    return;
  }
  for (const final_key& key : LETTER_KEYS)
    if (key.final == final) {
      extended(with_modifier(key.scan, modifier));
      return;
    }
}

}  // namespace platform
