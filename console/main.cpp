// ORMEKDOS: the platform is booted, then the program runs.
#include "console/main_loop.h"
#include "platform/setup/boot.h"

int main() {
  platform::boot(platform::program_kind::ORMEKDOS);
  return ormekdos_main();
}
