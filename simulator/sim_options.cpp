/*
 * Turns key=value text into the settings of the simulated module. parse_options cuts the text at
 * commas and hands each item to apply_option, which splits it at the first '=', converts the value
 * with the small parsers before it and stores the result. Errors travel back as an optional
 * message, and an empty optional means the text was taken. The parsers write their result last, so
 * a refused value leaves the setting as it was.
 */
#include "simulator/sim_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/message_language.h"

namespace sim {

// The extern declaration in the header gives this constant external linkage; without it a const
// pointer at namespace scope would be private to this file. The limits quoted here are plain text,
// so a change to the accepted values in apply_option must be made here by hand too.
const char* const OPTIONS_HELP =
    "  type=2764|27128|27256   EPROM type of both sockets (default 27256)\n"
    "  version=V               version reported to 'V', e.g. 3.00 (default), 2.99\n"
    "  source=FILE             file backing the source EPROM\n"
    "  dest=FILE               file backing the destination EPROM\n"
    "  mach=FILE               file backing the MACH (4392 fuse bytes + protection byte)\n"
    "                          (a missing file is created blank, one of another size is\n"
    "                          refused; every change is written back)\n"
    "  pace=line|fast          line: 10 bits a byte at 9600 bit/s and processing\n"
    "                          times; fast: no processing time, and in-process\n"
    "                          each byte once the PC took the one before (qx3sim's\n"
    "                          line still carries 9600 bit/s)\n"
    "                          (default line)\n"
    "faults:\n"
    "  silent_after=N          send N bytes (echoes included), then nothing\n"
    "  bad_echo=1              every echo with bit 5 flipped ('H' as 'h')\n"
    "  bad_ack=first|second|both  acknowledge with \"XK\", \"OX\" or \"XX\"\n"
    "  bad_sum=1               every transfer sum one too high\n"
    "  type_reply=C            reply C (a character or 0xHH) to 'I'\n"
    "  dest_never_blank=1      the destination blank test always fails\n"
    "  mach_erases=K           only every K-th erase blanks the MACH (0: never)\n"
    "  delay=D                 every reply D ms late\n";

namespace {

// Takes decimal digits and nothing else: from_chars skips no spaces and accepts no sign for an
// unsigned type, and the end test refuses trailing text such as "12ms". A number too large for 64
// bits is reported through ec, not wrapped.
bool parse_unsigned(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool parse_flag(std::string_view text, bool& value) {
  if (text == "1" || text == "yes" || text == "on") {
    value = true;
    return true;
  }
  if (text == "0" || text == "no" || text == "off") {
    value = false;
    return true;
  }
  return false;
}

// Gives the version in steps of 1/256: "3.00" becomes 768, and "2.99" gives 765.44, rounded to
// 765. The result must fit a signed 16-bit range, so "127.99" passes as 32765 while "128" would be
// 32768 and is refused.
bool parse_version(std::string_view text, std::int32_t& code) {
  // strtod needs a terminating NUL, which a string_view does not promise.
  std::string copy(text);
  if (copy.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(copy.c_str(), &end);
  // strtod also reads "inf" and "nan" as numbers, hence the isfinite test; the end test refuses
  // leftovers such as "3.00x".
  if (end != copy.c_str() + copy.size() || !std::isfinite(v)) return false;
  double scaled = std::round(v * 256.0);
  // Tested before the cast, because converting a double that does not fit the integer type is
  // undefined. It also catches a huge value that the multiplication turned into infinity.
  if (scaled < -32768.0 || scaled > 32767.0) return false;
  code = static_cast<std::int32_t>(scaled);
  return true;
}

// A single character stands for its own code, so "5" gives 0x35 and not 5; a numeric value needs
// the 0x form.
bool parse_byte(std::string_view text, std::uint8_t& byte) {
  if (text.size() == 1) {
    byte = static_cast<std::uint8_t>(text[0]);
    return true;
  }
  // Three or four characters leave one or two hex digits, so the value is at most 0xFF and the
  // cast below loses nothing. from_chars does not accept the prefix itself, so parsing starts
  // after it.
  if (text.size() > 2 && text.size() <= 4 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), v, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    byte = static_cast<std::uint8_t>(v);
    return true;
  }
  return false;
}

}  // namespace

// Only the first '=' separates, so a file name may contain others. Giving a key twice keeps the
// later value.
std::optional<std::string> apply_option(options& opts, std::string_view key_value) {
  auto eq = key_value.find('=');
  if (eq == std::string_view::npos) {
    return "\"" + std::string(key_value) + platform::said("\" : cl\xC3\xA9=valeur attendu", "\": key=value expected");
  }
  std::string_view key = key_value.substr(0, eq);
  std::string_view value = key_value.substr(eq + 1);
  auto bad = [&](const char* expected) -> std::optional<std::string> {
    return std::string(key) + platform::said(" : ", ": ") + expected + platform::said(" attendu", " expected");
  };
  std::uint64_t number = 0;
  faults& f = opts.fault;
  if (key == "type") {
    if (value == "2764") opts.type = 2764;
    else if (value == "27128") opts.type = 27128;
    else if (value == "27256") opts.type = 27256;
    else return bad(platform::said("2764, 27128 ou 27256", "2764, 27128 or 27256"));
  } else if (key == "version") {
    if (!parse_version(value, opts.version_code)) return bad(platform::said("un num\xC3\xA9ro de version comme 3.00", "a version number such as 3.00"));
  } else if (key == "source" || key == "dest" || key == "mach") {
    if (value.empty()) return bad(platform::said("un nom de fichier", "a file name"));
    // Just the name is stored, as a copy that outlives the option text; whether the file can be
    // used is not checked at this point.
    std::string& target = key == "source" ? opts.source : key == "dest" ? opts.dest : opts.mach;
    target = value;
  } else if (key == "pace") {
    if (value == "line") opts.pace = pace_mode::LINE;
    else if (value == "fast") opts.pace = pace_mode::FAST;
    else return bad(platform::said("line ou fast", "line or fast"));
  } else if (key == "silent_after") {
    if (!parse_unsigned(value, number)) return bad(platform::said("un nombre d'octets", "a number of bytes"));
    // "0" stores an engaged optional holding 0, which differs from an option that was not given.
    f.silent_after = number;
  } else if (key == "bad_echo") {
    if (!parse_flag(value, f.bad_echo)) return bad(platform::said("1 ou 0", "1 or 0"));
  } else if (key == "bad_ack") {
    // Both flags are set in each case, so a later bad_ack replaces an earlier one instead of
    // adding to it.
    if (value == "first") f.bad_ack_first = true, f.bad_ack_second = false;
    else if (value == "second") f.bad_ack_first = false, f.bad_ack_second = true;
    else if (value == "both") f.bad_ack_first = f.bad_ack_second = true;
    else return bad(platform::said("first, second ou both", "first, second or both"));
  } else if (key == "bad_sum") {
    if (!parse_flag(value, f.bad_sum)) return bad(platform::said("1 ou 0", "1 or 0"));
  } else if (key == "type_reply") {
    std::uint8_t byte = 0;
    if (!parse_byte(value, byte)) return bad(platform::said("un caract\xC3\xA8re ou 0xHH", "a character or 0xHH"));
    f.type_reply = byte;
  } else if (key == "dest_never_blank") {
    if (!parse_flag(value, f.dest_never_blank)) return bad(platform::said("1 ou 0", "1 or 0"));
  } else if (key == "mach_erases") {
    // The bound is checked on the 64-bit number, before the narrowing cast to int.
    if (!parse_unsigned(value, number) || number > 1000)
      return bad(platform::said("un nombre d'effacements de 0 \xC3\xA0 1000", "a number of erases from 0 to 1000"));
    f.mach_erases = static_cast<int>(number);
  } else if (key == "delay") {
    if (!parse_unsigned(value, number) || number > 3600000)
      return bad(platform::said("un nombre de millisecondes (au plus 3600000)", "a number of milliseconds (at most 3600000)"));
    f.reply_delay_ms = static_cast<std::uint32_t>(number);
  } else {
    return platform::said("option inconnue \"", "unknown option \"") + std::string(key) + "\"";
  }
  return std::nullopt;
}

// Works on a local copy that starts from the defaults, so out keeps its old contents when an item
// is refused, and settings already in out do not carry over. Since commas separate items, a file
// name containing one cannot be given this way.
std::optional<std::string> parse_options(std::string_view text, options& out) {
  options opts;
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    if (auto error = apply_option(opts, item)) return error;
    // The last item must leave here: npos + 1 wraps to 0, so the removal below would drop nothing
    // and the same item would be parsed forever.
    if (comma == std::string_view::npos) break;
    // A trailing comma leaves empty text and is accepted, while "a=1,,b=2" yields an empty item,
    // which apply_option refuses for lack of '='.
    text.remove_prefix(comma + 1);
  }
  out = opts;
  return std::nullopt;
}

}  // namespace sim
