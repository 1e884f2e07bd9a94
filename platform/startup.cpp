// start_platform(): real clock, settings, terminal.
#include "platform/startup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/descriptor_limit.h"
#include "platform/settings.h"
#include "platform/terminal.h"
#include "platform/ways_out.h"

namespace platform {

void refuse_start(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(2);
}

std::optional<std::string> apply_settings_from_environment() {
  platform_settings settings;
  // A refused read returns here, before apply_platform_settings() is reached, so none of the
  // values read so far is applied.
  if (auto error = read_platform_settings([](const char* name) { return std::getenv(name); }, settings))
    return error;
  return apply_platform_settings(settings);
}

std::optional<std::string> start_platform_or_refusal() {
  set_up_ways_out();
  use_real_clock();
  return apply_settings_from_environment();
}

void start_platform() {
  if (auto error = start_platform_or_refusal()) refuse_start(*error);
}

void take_terminal_or_refuse() {
  // Cleared so that the errno tested below comes from take_terminal(), where pipe2() fails with
  // EMFILE or ENFILE when no descriptor is left.
  errno = 0;
  if (take_terminal()) return;
  // The terminal is there, but the descriptors it needs are not.
  if (is_descriptor_limit(errno)) refuse_start(std::string("Le terminal ne peut pas \xC3\xAAtre pris : ") + DESCRIPTOR_LIMIT_TEXT);
  // The literal is split after \xA9 because a hex escape takes every hex digit that follows: the
  // "e" of "entrée" would join it as \xA9e.
  refuse_start("Il faut un terminal sur l'entr\xC3\xA9" "e et la sortie standard.");
}

}  // namespace platform
