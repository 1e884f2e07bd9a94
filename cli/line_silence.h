// Before discovery, each port wired to a tty is listened to, so that a
// module still streaming a transfer an earlier qx3 left is waited for.
#pragma once

#include <array>

#include "boot/port_wiring.h"

// Listens to each tty port; while one is sending, says so on stderr (unless
// quiet) and waits for it to stop, at most a little longer than the longest
// stream.
void wait_for_silent_lines(const std::array<boot::port_wiring, 2>& wired, bool quiet);
