// libFuzzer target for the settings read at start (the platform's and the
// COM ports'): the input is an environment of ORMEK_ variables, one a line
// ("NAME=VALUE"). The settings are accepted exactly when every value is
// acceptable by the rules written here; a refusal is the first refused
// setting's, in the order the settings are read, and names it and its
// value; what is accepted is what the values say.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "boot/port_wiring.h"
#include "platform/settings.h"
#include "simulator/sim_options.h"

namespace {

// The variables in the order they are read; a drive's value is taken as a
// host folder, so a few that exist are among the picks.
const char* const NAMES[] = {"ORMEK_DRIVE_A", "ORMEK_DRIVE_C", "ORMEK_DRIVE_Z", "ORMEK_WINDOWS",
                             "ORMEK_TRACE",   "ORMEK_COM1",    "ORMEK_COM2"};
constexpr std::size_t NAME_COUNT = sizeof NAMES / sizeof NAMES[0];
const char* const FOLDERS[] = {"/", "/tmp", "/dev/null", "/nonexistent"};

bool digit(char c) { return c >= '0' && c <= '9'; }

// "D.D", with one or two digits on each side; the minor number is in
// hundredths, so a single digit counts as tens ("3.1" is 3.10).
std::optional<platform::windows_version> model_windows(const std::string& v) {
  std::size_t dot = v.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 2 || v.size() - dot - 1 == 0 || v.size() - dot - 1 > 2)
    return std::nullopt;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (i != dot && !digit(v[i])) return std::nullopt;
  int minor = std::stoi(v.substr(dot + 1));
  return platform::windows_version{std::stoi(v.substr(0, dot)), v.size() - dot - 1 == 1 ? minor * 10 : minor};
}

bool is_folder(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool model_accepts(const char* name, const std::string& value) {
  std::string n = name;
  if (n.starts_with("ORMEK_DRIVE_")) return is_folder(value);
  if (n == "ORMEK_WINDOWS") return model_windows(value).has_value();
  if (n == "ORMEK_TRACE") return !value.empty();
  // A COM port: a tty path, "none", or the simulator with options it takes.
  if (value.empty()) return false;
  if (value == "sim") return true;
  if (value.starts_with("sim:")) {
    sim::options opts;
    return !sim::parse_options(value.substr(4), opts);
  }
  return true;
}

// A refusal shows a control byte of the value as \xNN.
std::string shown(const std::string& value) {
  std::string out;
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each line: a byte that picks the name, then the value.
  std::map<std::string, std::string> environment;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const char* name = NAMES[static_cast<std::uint8_t>(line[0]) % NAME_COUNT];
    std::string value = line.substr(1);
    auto pick = value.empty() ? 0xFFu : static_cast<unsigned char>(value[0]);
    if (std::string(name).starts_with("ORMEK_DRIVE_") && pick < std::size(FOLDERS)) value = FOLDERS[pick];
    // A C environment ends a value at its first NUL.
    environment[name] = value.substr(0, value.find('\0'));
  }
  auto lookup = [&](const char* name) -> const char* {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };

  platform::platform_settings settings;
  std::optional<std::string> refusal = platform::read_platform_settings(lookup, settings);
  std::array<boot::port_wiring, 2> ports;
  std::optional<std::string> port_refusal = refusal ? std::nullopt : boot::read_port_settings(lookup, ports);
  if (port_refusal) refusal = port_refusal;

  const char* first_refused = nullptr;
  for (const char* name : NAMES) {
    auto value = environment.find(name);
    if (value != environment.end() && !model_accepts(name, value->second)) {
      first_refused = name;
      break;
    }
  }
  if (first_refused) {
    const std::string& value = environment[first_refused];
    std::string start = std::string(first_refused) + " : valeur refus\xC3\xA9" "e \"" + shown(value) + "\" (";
    if (!refusal || !refusal->starts_with(start) || !refusal->ends_with(")")) std::abort();
    for (unsigned char c : *refusal)
      if (c < 0x20 || c == 0x7F) std::abort();
    return 0;
  }
  if (refusal) std::abort();
  for (char letter : {'A', 'C', 'Z'}) {
    auto value = environment.find(std::string("ORMEK_DRIVE_") + letter);
    const auto& drive = settings.drives[letter - 'A'];
    if (value == environment.end() ? drive.has_value() : drive != value->second) std::abort();
  }
  if (auto value = environment.find("ORMEK_WINDOWS"); value != environment.end()) {
    auto expected = model_windows(value->second);
    if (!settings.windows || settings.windows->major != expected->major || settings.windows->minor != expected->minor)
      std::abort();
  } else if (settings.windows) {
    std::abort();
  }
  auto trace = environment.find("ORMEK_TRACE");
  if ((trace == environment.end()) != !settings.trace || (settings.trace && *settings.trace != trace->second))
    std::abort();
  for (int i = 0; i < 2; ++i) {
    auto value = environment.find(i == 0 ? "ORMEK_COM1" : "ORMEK_COM2");
    const boot::port_wiring& wiring = ports[i];
    using kind = boot::port_wiring::kind;
    if (value == environment.end()) {
      if (wiring.line != kind::TTY || wiring.text != (i == 0 ? "/dev/ttyS0" : "/dev/ttyS1")) std::abort();
    } else if (value->second == "none") {
      if (wiring.line != kind::NONE) std::abort();
    } else if (value->second == "sim" || value->second.starts_with("sim:")) {
      if (wiring.line != kind::SIM || wiring.text != (value->second == "sim" ? "" : value->second.substr(4)))
        std::abort();
    } else if (wiring.line != kind::TTY || wiring.text != value->second) {
      std::abort();
    }
  }
  return 0;
}
