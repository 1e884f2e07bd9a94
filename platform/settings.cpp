// The platform settings: parsed from the environment, then put in force.
#include "platform/settings.h"

#include <sys/stat.h>

#include <cctype>

#include "platform/descriptor_limit.h"
#include "platform/files.h"
#include "platform/message_language.h"
#include "platform/shown_text.h"
#include "platform/trace.h"

namespace platform {
namespace {

// Turns environment text into the drive folders, the Windows version and the trace path, then puts
// them in force as a second step. Each parser returns a refusal line, or nothing on success, and
// reading stops at the first refusal. Reading touches only the caller's struct; global state
// changes when apply_platform_settings runs. The Windows version in force sits in one
// function-local static, behind its getter and setter.
std::optional<windows_version>& setting() {
  static std::optional<windows_version> version;
  return version;
}

// One or two decimal digits from text at position, or -1.
int small_number(const std::string& text, std::size_t& position) {
  std::size_t start = position;
  int value = 0;
  // A third digit is left unread, so the caller's next check refuses it: "3.100" stops at position
  // 4 of 5. The cast is needed because isdigit is undefined for negative char values, such as
  // UTF-8 bytes.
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
  // The digit count must be kept, as the value alone cannot tell "3.1" from "3.01": both read as
  // 1, but the first becomes 10 and the second stays 1.
  const std::size_t minor_start = position;
  int minor = small_number(text, position);
  if (minor < 0 || position != text.size()) return std::nullopt;
  // The minor number is hundredths, as Windows writes it: "3.1" is 3.10.
  if (position - minor_start == 1) minor *= 10;
  return windows_version{major, minor};
}

namespace {

const char* trace_refusal_text(trace_refusal why) {
  switch (why) {
    case trace_refusal::LINK: return said("lien symbolique, jamais suivi", "a symbolic link, never followed");
    case trace_refusal::NOT_REGULAR:
      return said("pas un fichier ordinaire : FIFO, terminal ou p\xC3\xA9riph\xC3\xA9rique",
                  "not a regular file: a FIFO, a terminal or a device");
    case trace_refusal::TOO_MANY_OPEN: return said(DESCRIPTOR_LIMIT_TEXT, DESCRIPTOR_LIMIT_ENGLISH);
    case trace_refusal::NONE:
    case trace_refusal::CANNOT_OPEN: break;
  }
  return said("fichier impossible \xC3\xA0 ouvrir", "a file that cannot be opened");
}

}  // namespace

std::string setting_refusal(const char* name, const char* value, const std::string& why) {
  // The literal is split before "e" because a hex escape takes every hex digit that follows it.
  return std::string(name) + said(" : valeur refus\xC3\xA9" "e \"", ": value \"") + shown_text(value) +
         said("\" (", "\" refused (") + shown_text(why) + ")";
}

std::optional<std::string> parse_drive_setting(const char* name, const char* value,
                                               std::optional<std::string>& out) {
  if (!value) return std::nullopt;
  struct stat info;
  // The order matters: info is filled only once stat has succeeded. stat follows symbolic links,
  // so a link to a folder passes.
  if (*value == '\0' || stat(value, &info) != 0 || !S_ISDIR(info.st_mode))
    return setting_refusal(name, value, said("pas un dossier existant", "not an existing folder"));
  out = value;
  return std::nullopt;
}

std::optional<std::string> parse_windows_setting(const char* value, std::optional<windows_version>& out) {
  if (!value) return std::nullopt;
  // Assigned before the check, so a refused text leaves out empty, whatever it held.
  out = parse_windows_version(value);
  if (!out) return setting_refusal("ORMEK_WINDOWS", value, said("version attendue comme 3.10 ou 4.0", "a version such as 3.10 or 4.0 expected"));
  return std::nullopt;
}

std::optional<std::string> parse_trace_setting(const char* value, std::optional<std::string>& out) {
  if (!value) return std::nullopt;
  if (*value == '\0') return setting_refusal("ORMEK_TRACE", value, said("vide", "empty"));
  out = value;
  return std::nullopt;
}

std::optional<std::string> read_platform_settings(const environment_lookup& environment, platform_settings& out) {
  // The parsers skip unset variables, so without this reset a reused struct would keep old values.
  out = platform_settings{};
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = std::string("ORMEK_DRIVE_") + letter;
    // ORMEK_DRIVE_C, for example, fills drives[2].
    if (auto error = parse_drive_setting(name.c_str(), environment(name.c_str()), out.drives[letter - 'A']))
      return error;
  }
  if (auto error = parse_windows_setting(environment("ORMEK_WINDOWS"), out.windows)) return error;
  return parse_trace_setting(environment("ORMEK_TRACE"), out.trace);
}

std::optional<std::string> apply_platform_settings(const platform_settings& settings) {
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (const auto& folder = settings.drives[letter - 'A']) map_drive(letter, *folder);
  // Unlike an unset drive, which is skipped, an unset version is stored too and clears an earlier
  // one.
  set_windows_setting(settings.windows);
  trace_refusal why = trace_refusal::NONE;
  // The trace comes last: when it is refused, the drives and the version are already in force.
  if (!settings.trace || open_trace(*settings.trace, why)) return std::nullopt;
  return setting_refusal("ORMEK_TRACE", settings.trace->c_str(), trace_refusal_text(why));
}

}  // namespace platform
