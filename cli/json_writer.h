// A JSON object written member by member, in the order given; its texts
// always UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class json_object {
 public:
  json_object& text(std::string_view key, std::string_view value);
  json_object& number(std::string_view key, double value, int decimals);
  json_object& integer(std::string_view key, std::int64_t value);
  json_object& boolean(std::string_view key, bool value);
  json_object& null(std::string_view key);
  // An already written JSON value (an object or an array).
  json_object& raw(std::string_view key, std::string_view json);
  std::string str() const { return "{" + body_ + "}"; }

 private:
  void key(std::string_view name);
  std::string body_;
};

// A JSON string literal of the text, quotes included: well-formed UTF-8 as
// it is, and each byte that is not part of it (a file name's ISO-8859-1
// letter) as the four characters \xNN, so the literal is always UTF-8.
std::string json_string(std::string_view text);
