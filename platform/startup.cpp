// start_platform(): real clock, settings, terminal.
#include "platform/startup.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/terminal.h"

namespace platform {

void refuse_start(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(2);
}

void start_platform() {
  use_real_clock();
  platform_settings settings;
  if (auto error = read_platform_settings([](const char* name) { return std::getenv(name); }, settings))
    refuse_start(*error);
  if (auto error = apply_platform_settings(settings)) refuse_start(*error);
}

void take_terminal_or_refuse() {
  if (!take_terminal()) refuse_start("Il faut un terminal sur l'entr\xC3\xA9" "e et la sortie standard.");
}

}  // namespace platform
