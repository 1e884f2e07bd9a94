// Turns the bytes a terminal sends into DOS key codes: printable bytes as
// themselves (UTF-8 Latin letters as their ISO-8859-1 byte), Enter 13,
// Backspace 8, a NUL as the PC's Ctrl+2 (0 then scan code 3), and the
// cursor and function keys of the xterm, VT220, rxvt and Linux console
// forms as 0 then their PC scan code. An unknown escape sequence is
// swallowed whole. The decoder knows no clock: whoever feeds it calls
// expire() when no byte followed an unfinished sequence in time.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

class key_decoder {
 public:
  // Each decoded code goes to sink: one call per code, so an extended key
  // is a call with 0 and one with the scan code.
  explicit key_decoder(std::function<void(int)> sink);

  void feed(std::string_view bytes);
  // No byte came in time: a lone Escape becomes the Escape key, any other
  // unfinished sequence is dropped.
  void expire();
  // An unfinished sequence waits for more bytes.
  bool pending() const { return mode_ != mode::TEXT; }

 private:
  enum class mode { TEXT, UTF8, ESCAPE, CSI, LINUX, SKIP };

  // What a CSI or SS3 sequence carried before its final byte, gathered
  // as its bytes come.
  struct sequence {
    char introducer = 0;  // '[' (CSI) or 'O' (SS3)
    int length = 0;       // parameter bytes so far
    int fields = 1;       // ';'-separated fields so far
    int numbers[2] = {};  // the first two fields as numbers
    bool other = false;   // a byte that is neither a digit nor ';'
  };

  void take(std::uint8_t byte);
  void text(std::uint8_t byte);
  void utf8(std::uint8_t byte);
  void escape(std::uint8_t byte);
  void csi(std::uint8_t byte);
  void linux_console(std::uint8_t byte);
  void skip(std::uint8_t byte);
  void finish_csi(char final);
  void finish_ss3(char final);
  void extended(std::uint8_t scan);
  void to_text() { mode_ = mode::TEXT; }

  std::function<void(int)> sink_;
  mode mode_ = mode::TEXT;
  sequence sequence_;
  unsigned utf8_needed_ = 0;
  std::uint32_t utf8_value_ = 0;
};

}  // namespace platform
