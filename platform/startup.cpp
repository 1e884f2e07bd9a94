// start_platform(): real clock, settings, terminal.
#include "platform/startup.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/terminal.h"

namespace platform {

// Ends through std::exit, so handlers registered with atexit still run.
void refuse_start(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(2);
}

// Settings are applied only once all of them have been read without a refusal; a bad value
// therefore leaves every one unapplied.
std::optional<std::string> start_platform_or_refusal() {
  use_real_clock();
  platform_settings settings;
  if (auto error = read_platform_settings([](const char* name) { return std::getenv(name); }, settings))
    return error;
  return apply_platform_settings(settings);
}

void start_platform() {
  if (auto error = start_platform_or_refusal()) refuse_start(*error);
}

// Does nothing when the terminal is already taken, as take_terminal then returns true.
void take_terminal_or_refuse() {
  if (!take_terminal()) refuse_start("Il faut un terminal sur l'entr\xC3\xA9" "e et la sortie standard.");
}

}  // namespace platform
