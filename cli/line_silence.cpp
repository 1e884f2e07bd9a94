/*
 * Waits on ports 1 and 2 in turn, port n being wired[n - 1], and passes over one not wired to a
 * TTY.
 */
#include "cli/line_silence.h"

#include <cstdio>

#include "link/line_silence.h"

void wait_for_silent_lines(const std::array<boot::port_wiring, 2>& wired, bool quiet) {
  for (std::int16_t com = 1; com <= 2; ++com) {
    if (wired[static_cast<std::size_t>(com - 1)].line != boot::port_wiring::kind::TTY) continue;
    wait_for_silence(com, [quiet] {
      if (!quiet) std::fputs("qx3: the module is still sending an interrupted transfer; waiting\n", stderr);
    });
  }
}
