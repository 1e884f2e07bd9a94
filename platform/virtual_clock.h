// Moving the virtual clock: only the machine's waits do it.
#pragma once

#include "platform/clock.h"

namespace platform {

// Moves the virtual clock forward to t (never backwards).
void set_virtual_time(micros t);

}  // namespace platform
