// What the host adds to a byte crossing a pseudo-terminal, measured on a
// scratch pair of qx3sim's own, so that qx3sim can take it out of its pace.
#pragma once

#include <optional>

#include "simulator/pty_pacing.h"

namespace sim {

// The host's delays now, each typical (as typical_delay says) of a few
// dozen bytes; nothing when no pair can be made or when interrupt
// (a descriptor, or -1 for none) has something to read meanwhile, since a
// client's byte must not wait for the measure.
std::optional<host_delays> measure_pty_delays(int interrupt);

}  // namespace sim
