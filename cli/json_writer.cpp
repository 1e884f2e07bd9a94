/*
 * Builds a JSON object as text, each member appended to body_ by key() and then its value. Names
 * and text values go through json_string, which escapes them; str() adds the braces, so it can be
 * called at any point between members.
 */
#include "cli/json_writer.h"

#include <cstdio>

#include "platform/utf8.h"

std::string json_string(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const std::size_t length = platform::utf8_sequence_length(text);
    const auto c = static_cast<unsigned char>(text[0]);
    // Length 0 marks a byte that starts no valid sequence. One byte is dropped, and the next is
    // tried afresh.
    if (length == 0) {
      // A byte that is not UTF-8, as the four characters \xNN.
      char escape[8];
      // The output has two backslashes, since JSON knows no \x escape: byte E9 is written as \\xE9
      // and a JSON reader gets \xE9.
      std::snprintf(escape, sizeof escape, "\\\\x%02X", c);
      out += escape;
      text.remove_prefix(1);
      continue;
    }
    if (length > 1) {
      out += text.substr(0, length);
      text.remove_prefix(length);
      continue;
    }
    text.remove_prefix(1);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void json_object::key(std::string_view name) {
  // The body is empty just before the first member, so commas fall between members.
  if (!body_.empty()) body_ += ',';
  body_ += json_string(name);
  body_ += ':';
}

json_object& json_object::text(std::string_view name, std::string_view value) {
  key(name);
  body_ += json_string(value);
  return *this;
}

json_object& json_object::number(std::string_view name, double value, int decimals) {
  key(name);
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  body_ += text;
  return *this;
}

json_object& json_object::integer(std::string_view name, std::int64_t value) {
  key(name);
  body_ += std::to_string(value);
  return *this;
}

json_object& json_object::boolean(std::string_view name, bool value) {
  key(name);
  body_ += value ? "true" : "false";
  return *this;
}

json_object& json_object::null(std::string_view name) {
  key(name);
  body_ += "null";
  return *this;
}

// The value goes in unchecked and unescaped, so it must already be valid JSON.
json_object& json_object::raw(std::string_view name, std::string_view json) {
  key(name);
  body_ += json;
  return *this;
}
