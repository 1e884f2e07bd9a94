// The line of a communication error, naming what failed: the command, the
// step and the block or row it was in, and what came instead of what was
// expected.
//   "communication error: program: programming the destination EPROM,
//    block 37 (0x2500): checksum 0x34 expected, 0x43 received"
#pragma once

#include <string>

#include "cli/qx3_state.h"

// After a wrong reply (or an operation that ended on one unnamed).
std::string wrong_reply_text(const qx3_state& qx3);

// After the module sent nothing within the link's time limit.
std::string silence_text(const qx3_state& qx3);
