/*
 * Builds JSON by appending to one string. Each member method writes the comma, quoted name and
 * colon through key, then its value, and returns the object so that calls chain. Names and texts
 * are escaped by json_string, while raw values go in as given.
 */
#include "cli/json_writer.h"

#include <cstdio>

std::string latin1_to_utf8(std::string_view latin1) {
  std::string out;
  for (char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // U+0080 to U+00FF take two bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      // Bytes from 0x80 up pass unchanged, so UTF-8 sequences stay whole.
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void json_object::key(std::string_view name) {
  // An empty body means no member yet, so the first one gets no comma.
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

json_object& json_object::raw(std::string_view name, std::string_view json) {
  key(name);
  body_ += json;
  return *this;
}
