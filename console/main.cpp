// ORMEKDOS: the platform is started and the ports wired, then the program
// runs.
#include "boot/boot.h"
#include "console/main_loop.h"

int main() {
  boot::start_ormekdos();
  return ormekdos_main();
}
