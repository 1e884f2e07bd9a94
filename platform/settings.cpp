// The Windows version setting.
#include "platform/settings.h"

#include <cctype>

namespace platform {
namespace {

std::optional<windows_version>& setting() {
  static std::optional<windows_version> version;
  return version;
}

// One or two decimal digits from text at position, or -1.
int small_number(const std::string& text, std::size_t& position) {
  std::size_t start = position;
  int value = 0;
  while (position < text.size() && position - start < 2 && std::isdigit(static_cast<unsigned char>(text[position])))
    value = value * 10 + (text[position++] - '0');
  return position == start ? -1 : value;
}

}  // namespace

std::optional<windows_version> windows_setting() { return setting(); }

void set_windows_setting(std::optional<windows_version> version) { setting() = version; }

std::optional<windows_version> parse_windows_version(const std::string& text) {
  std::size_t position = 0;
  int major = small_number(text, position);
  if (major < 0 || position >= text.size() || text[position] != '.') return std::nullopt;
  ++position;
  int minor = small_number(text, position);
  if (minor < 0 || position != text.size()) return std::nullopt;
  return windows_version{major, minor};
}

}  // namespace platform
