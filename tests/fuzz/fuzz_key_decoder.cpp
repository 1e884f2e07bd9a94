// libFuzzer target for the terminal key decoder. Two kinds of input, by the
// first byte:
// - raw bytes: fed whole and byte by byte, the codes must be the same;
//   every code is a well-formed key (0 only before a known scan code);
//   no more keys come out than bytes went in; after expire() nothing is
//   pending; and a text without Escape decodes exactly as a small model
//   of the text rules says.
// - a script: each byte picks a key form from a table written here (xterm,
//   VT220, rxvt, Linux console, SS3, UTF-8, control bytes, unknown
//   sequences swallowed, a lone Escape); the codes must be exactly the
//   concatenation of what the picked forms give, so a byte lost, a key
//   invented or one form bleeding into the next is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace {

using codes = std::vector<int>;

// PC scan codes, listed here apart from the product's own constants.
constexpr int KNOWN_SCANS[] = {0x03, 0x0F, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,
                               0x85, 0x86, 0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x6B};

bool known_scan(int scan) {
  for (int known : KNOWN_SCANS)
    if (known == scan) return true;
  return false;
}

// Single codes a key can be: control bytes but LF and DEL, printable
// ASCII, Latin-1 letters from UTF-8.
bool plain_code(int code) { return (code >= 1 && code <= 0x7E && code != 10) || (code >= 0xA0 && code <= 0xFF); }

// Counts keys; false when a code is not a well-formed key.
bool well_formed(const codes& out, std::size_t& keys) {
  keys = 0;
  for (std::size_t i = 0; i < out.size(); ++i, ++keys) {
    if (out[i] == 0) {
      if (i + 1 >= out.size() || !known_scan(out[i + 1])) return false;
      ++i;
    } else if (!plain_code(out[i])) {
      return false;
    }
  }
  return true;
}

// The text rules, for bytes without Escape: LF and CR are Enter, DEL and
// BS are Backspace, NUL is Ctrl+2, other bytes below 0x80 are themselves;
// a UTF-8 character is its code point when that is 0xA0..0xFF and nothing
// otherwise; a broken UTF-8 sequence is dropped and the byte that broke it
// starts afresh; other bytes from 0x80 are dropped.
codes model_text(const std::uint8_t* data, std::size_t size) {
  codes out;
  std::size_t i = 0;
  while (i < size) {
    std::uint8_t b = data[i++];
    if (b == 0) {
      out.insert(out.end(), {0, 0x03});
    } else if (b == '\n' || b == '\r') {
      out.push_back(13);
    } else if (b == 0x7F || b == 8) {
      out.push_back(8);
    } else if (b < 0x80) {
      out.push_back(b);
    } else if (b >= 0xC2 && b <= 0xF4) {
      int needed = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      std::uint32_t value = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
      while (needed > 0 && i < size && (data[i] & 0xC0) == 0x80) {
        value = (value << 6) | (data[i++] & 0x3F);
        --needed;
      }
      if (needed == 0 && value >= 0xA0 && value <= 0xFF) out.push_back(static_cast<int>(value));
    }
  }
  return out;
}

struct form {
  const char* bytes;
  std::size_t length;
  codes expected;
};

#define FORM(text, ...) form{text, sizeof text - 1, codes __VA_ARGS__}

const form FORMS[] = {
    FORM("a", {'a'}), FORM("Z", {'Z'}), FORM(" ", {' '}), FORM("~", {'~'}), FORM("[", {'['}),
    FORM("O", {'O'}), FORM("\r", {13}), FORM("\n", {13}), FORM("\x7f", {8}), FORM("\b", {8}),
    FORM("\t", {9}), FORM("\x01", {1}), FORM("\0", {0, 0x03}), FORM("\xC3\xA9", {0xE9}),
    FORM("\xC2\xA0", {0xA0}), FORM("\xC3\xBF", {0xFF}), FORM("\xE2\x82\xAC", {}), FORM("\xC2\x80", {}),
    FORM("\x1b[A", {0, 0x48}), FORM("\x1b[B", {0, 0x50}), FORM("\x1b[C", {0, 0x4D}), FORM("\x1b[D", {0, 0x4B}),
    FORM("\x1b[H", {0, 0x47}), FORM("\x1b[F", {0, 0x4F}), FORM("\x1bOA", {0, 0x48}), FORM("\x1bOH", {0, 0x47}),
    FORM("\x1bOM", {13}), FORM("\x1bOP", {0, 0x3B}), FORM("\x1bOS", {0, 0x3E}), FORM("\x1bO3S", {0, 0x6B}),
    FORM("\x1b[1;5A", {0, 0x48}), FORM("\x1b[1;2B", {0, 0x50}), FORM("\x1b[P", {0, 0x3B}),
    FORM("\x1b[11~", {0, 0x3B}), FORM("\x1b[15~", {0, 0x3F}), FORM("\x1b[21~", {0, 0x44}),
    FORM("\x1b[23~", {0, 0x85}), FORM("\x1b[24~", {0, 0x86}), FORM("\x1b[2~", {0, 0x52}),
    FORM("\x1b[3~", {0, 0x53}), FORM("\x1b[5~", {0, 0x49}), FORM("\x1b[6;5~", {0, 0x51}),
    FORM("\x1b[7~", {0, 0x47}), FORM("\x1b[8~", {0, 0x4F}), FORM("\x1b[12$", {0, 0x3C}),
    FORM("\x1b[3^", {0, 0x53}), FORM("\x1b[2@", {0, 0x52}), FORM("\x1b[Z", {0, 0x0F}),
    FORM("\x1b[1;3S", {0, 0x6B}), FORM("\x1b[14;3~", {0, 0x6B}), FORM("\x1b[1;5S", {0, 0x3E}),
    FORM("\x1b[15;3~", {0, 0x3F}), FORM("\x1b[[A", {0, 0x3B}), FORM("\x1b[[E", {0, 0x3F}),
    FORM("\x1b[99~", {}), FORM("\x1b[2;7q", {}), FORM("\x1b[?1;2c", {}), FORM("\x1b[5A", {}),
    FORM("\x1bOz", {}), FORM("\x1b[[Z", {}), FORM("\x1bx", {}), FORM("\x1b[;5A", {}),
    FORM("\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16~", {}), FORM("\x1b[00000000000000000001~", {0, 0x47}),
    FORM("\x1b[99999999999999999999~", {}),
};

constexpr std::size_t FORM_COUNT = sizeof FORMS / sizeof FORMS[0];

// The script's own entry past the table: an Escape with nothing after it
// within the time limit.
constexpr std::size_t LONE_ESCAPE = FORM_COUNT;

void check_raw(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  codes whole, single;
  platform::key_decoder at_once([&](int code) { whole.push_back(code); });
  platform::key_decoder one_by_one([&](int code) { single.push_back(code); });
  at_once.feed(bytes);
  for (char b : bytes) one_by_one.feed(std::string_view(&b, 1));
  if (whole != single) std::abort();
  at_once.expire();
  one_by_one.expire();
  if (at_once.pending() || whole != single) std::abort();
  std::size_t keys = 0;
  if (!well_formed(whole, keys) || keys > size) std::abort();
  if (bytes.find('\x1b') == std::string::npos && whole != model_text(data, size)) std::abort();
  // Whatever came before, the decoder takes a plain key afresh.
  whole.clear();
  at_once.feed("q");
  if (whole != codes{'q'}) std::abort();
}

void check_script(const std::uint8_t* data, std::size_t size) {
  codes out, expected;
  platform::key_decoder decoder([&](int code) { out.push_back(code); });
  std::string batch;
  for (std::size_t i = 0; i < size; ++i) {
    std::size_t pick = data[i] % (FORM_COUNT + 1);
    if (pick == LONE_ESCAPE) {
      decoder.feed(batch + "\x1b");
      batch.clear();
      decoder.expire();
      expected.push_back(27);
      continue;
    }
    batch.append(FORMS[pick].bytes, FORMS[pick].length);
    expected.insert(expected.end(), FORMS[pick].expected.begin(), FORMS[pick].expected.end());
  }
  decoder.feed(batch);
  if (decoder.pending() || out != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1)
    check_script(data + 1, size - 1);
  else
    check_raw(data + 1, size - 1);
  return 0;
}
