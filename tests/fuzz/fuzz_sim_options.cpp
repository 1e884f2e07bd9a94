// libFuzzer target for the simulated module's options ("sim:OPTIONS" and
// qx3sim's arguments): the text is accepted exactly when every
// comma-separated item is acceptable by the rules written here; a refusal
// names the first item that is not; what is accepted is what the items
// say, and the options written back as text parse to the same options.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/sim_options.h"

namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A decimal number of at most 19 digits fits an unsigned 64-bit value;
// longer ones are taken only when their leading digits are zeros.
bool number_up_to(std::string_view text, std::uint64_t limit, std::uint64_t& value) {
  if (!all_digits(text)) return false;
  std::size_t first = text.find_first_not_of('0');
  std::string_view significant = first == std::string_view::npos ? "0" : text.substr(first);
  if (significant.size() > 20) return false;
  unsigned __int128 v = 0;
  for (char c : significant) v = v * 10 + static_cast<unsigned>(c - '0');
  if (v > limit) return false;
  value = static_cast<std::uint64_t>(v);
  return true;
}

bool flag(std::string_view text) {
  for (const char* word : {"1", "yes", "on", "0", "no", "off"})
    if (text == word) return true;
  return false;
}

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether one "key=value" is acceptable; version is left to the parser
// (a C floating-point text) and only checked for what it gives.
bool acceptable(std::string_view item, bool& unknown_key) {
  unknown_key = false;
  std::size_t eq = item.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
  std::uint64_t n = 0;
  if (key == "type") return value == "2764" || value == "27128" || value == "27256";
  if (key == "source" || key == "dest" || key == "mach") return !value.empty();
  if (key == "pace") return value == "line" || value == "fast";
  if (key == "silent_after") return number_up_to(value, UINT64_MAX, n);
  if (key == "bad_echo" || key == "bad_sum" || key == "dest_never_blank") return flag(value);
  if (key == "bad_ack") return value == "first" || value == "second" || value == "both";
  if (key == "type_reply")
    return value.size() == 1 || (value.size() >= 3 && value.size() <= 4 && value[0] == '0' &&
                                 (value[1] == 'x' || value[1] == 'X') && hex_digit(value[2]) &&
                                 (value.size() == 3 || hex_digit(value[3])));
  if (key == "mach_erases") return number_up_to(value, 1000, n);
  if (key == "delay") return number_up_to(value, 3600000, n);
  if (key == "version") return true;
  unknown_key = true;
  return false;
}

std::vector<std::string_view> items_of(std::string_view text) {
  std::vector<std::string_view> items;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    items.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return items;
}

std::string hex_byte(std::uint8_t b) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// The options as a text the parser takes (file names without commas).
std::string written(const sim::options& o) {
  std::string text = "type=" + std::to_string(o.type) + ",version=" + std::to_string(o.version_code / 256.0) +
                     ",pace=" + (o.pace == sim::pace_mode::FAST ? "fast" : "line");
  const sim::faults& f = o.fault;
  if (f.silent_after) text += ",silent_after=" + std::to_string(*f.silent_after);
  text += std::string(",bad_echo=") + (f.bad_echo ? "1" : "0") + ",bad_sum=" + (f.bad_sum ? "1" : "0") +
          ",dest_never_blank=" + (f.dest_never_blank ? "1" : "0");
  if (f.bad_ack_first || f.bad_ack_second)
    text += std::string(",bad_ack=") + (f.bad_ack_first && f.bad_ack_second ? "both" : f.bad_ack_first ? "first" : "second");
  if (f.type_reply) text += ",type_reply=" + hex_byte(*f.type_reply);
  text += ",mach_erases=" + std::to_string(f.mach_erases) + ",delay=" + std::to_string(f.reply_delay_ms);
  for (auto [key, value] : {std::pair{"source", &o.source}, {"dest", &o.dest}, {"mach", &o.mach}})
    if (!value->empty()) text += std::string(",") + key + "=" + *value;
  return text;
}

bool same(const sim::options& a, const sim::options& b) {
  const sim::faults &f = a.fault, &g = b.fault;
  return a.type == b.type && a.version_code == b.version_code && a.source == b.source && a.dest == b.dest &&
         a.mach == b.mach && a.pace == b.pace && f.silent_after == g.silent_after && f.bad_echo == g.bad_echo &&
         f.bad_ack_first == g.bad_ack_first && f.bad_ack_second == g.bad_ack_second && f.bad_sum == g.bad_sum &&
         f.type_reply == g.type_reply && f.dest_never_blank == g.dest_never_blank &&
         f.mach_erases == g.mach_erases && f.reply_delay_ms == g.reply_delay_ms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  sim::options parsed_options;
  const std::optional<std::string> refusal = sim::parse_options(text, parsed_options);
  const std::string error = refusal.value_or("");
  std::optional<sim::options> parsed;
  if (!refusal) parsed = parsed_options;

  std::vector<std::string_view> items = items_of(text);
  std::size_t bad = items.size();
  bool unknown_key = false;
  for (std::size_t i = 0; i < items.size() && bad == items.size(); ++i)
    if (!acceptable(items[i], unknown_key)) bad = i;
  bool version_item = false;
  for (std::string_view item : items) version_item |= item.starts_with("version=");

  if (parsed) {
    if (bad != items.size()) std::abort();
    if (version_item && (parsed->version_code < -32768 || parsed->version_code > 32767)) std::abort();
    bool plain_names = true;
    for (const std::string* name : {&parsed->source, &parsed->dest, &parsed->mach})
      plain_names &= name->find(',') == std::string::npos;
    sim::options again;
    const bool again_parsed = !sim::parse_options(written(*parsed), again);
    if (plain_names && (!again_parsed || !same(again, *parsed))) std::abort();
    return 0;
  }
  // Refused: the first bad item is named, or it is a version the parser
  // alone judges (then every item before it is acceptable).
  if (bad == items.size()) {
    if (!version_item || !error.starts_with("version : ")) std::abort();
    return 0;
  }
  std::string_view item = items[bad];
  std::string_view key = item.substr(0, item.find('='));
  bool named = item.find('=') == std::string_view::npos ? error.starts_with("\"" + std::string(item) + "\"")
               : unknown_key ? error == "option inconnue \"" + std::string(key) + "\""
                             : error.starts_with(std::string(key) + " : ");
  // A version item before the first bad one may be what was refused.
  bool version_first = error.starts_with("version : ");
  if (!named && !version_first) std::abort();
  return 0;
}
