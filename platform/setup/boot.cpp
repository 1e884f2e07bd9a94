// boot(): the settings from the environment, then the machine and the
// terminal, as a PC's setup runs before the program.
#include "platform/setup/boot.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/setup/boot_settings.h"
#include "platform/terminal.h"

namespace platform {
namespace {

[[noreturn]] void refuse(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(2);
}

}  // namespace

void boot(program_kind kind) {
  use_real_clock();
  boot_settings settings;
  if (auto error = read_boot_settings([](const char* name) { return std::getenv(name); }, settings)) refuse(*error);
  if (auto error = apply_boot_settings(settings, kind)) refuse(*error);
  // Without a terminal no key could ever be read: say so instead of
  // running blind.
  if (!take_terminal()) refuse("Il faut un terminal sur l'entr\xC3\xA9" "e et la sortie standard.");
}

}  // namespace platform
