// Turns the bytes a terminal sends into DOS key codes: printable bytes as
// themselves (UTF-8 Latin letters as their ISO-8859-1 byte), Enter 13,
// Backspace 8, and the cursor and function keys of the xterm, VT220, rxvt
// and Linux console forms as 0 then their PC scan code. An Escape with no
// further byte within 50 ms is the Escape key; an unknown escape sequence
// is swallowed whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/scheduler.h"

namespace platform {

constexpr micros LONE_ESCAPE_US = 50'000;

class key_decoder {
 public:
  // Each decoded code goes to sink: one call per code, so an extended key
  // is a call with 0 and one with the scan code.
  explicit key_decoder(std::function<void(int)> sink);
  ~key_decoder();
  key_decoder(const key_decoder&) = delete;
  key_decoder& operator=(const key_decoder&) = delete;

  // Bytes read from the terminal at time now. An incomplete sequence waits
  // for more bytes until now + 50 ms (a scheduler event ends it).
  void feed(std::string_view bytes, micros now);
  // The 50 ms have passed: a lone Escape becomes the Escape key, any other
  // incomplete sequence is dropped.
  void expire();
  bool pending() const { return !held_.empty(); }

 private:
  void take(std::uint8_t byte);
  void plain(std::uint8_t byte);
  void finish_csi();
  void finish_ss3();
  void extended(std::uint8_t scan);

  enum class mode { TEXT, ESCAPE, CSI, CSI_LINUX, SS3, UTF8, SKIP };
  std::function<void(int)> sink_;
  mode mode_ = mode::TEXT;
  std::string held_;
  unsigned utf8_needed_ = 0;
  std::uint32_t utf8_value_ = 0;
  event_id timer_ = 0;
};

}  // namespace platform
