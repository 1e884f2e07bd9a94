// A module interrupted in the middle of a stream (its reader ended during
// the read of a chip) goes on sending until the stream's end, up to 35 s;
// what it sends meanwhile drowns its answer to discovery, or holds
// "ORMEK SYS" by chance. So a port is listened to first, and discovery
// waits until the line has fallen silent.
#pragma once

#include <cstdint>
#include <functional>

// Listens to COM com at the module's rate; while it is sending, calls
// sending() once and waits until the line has been silent for a quarter
// of a second, at most a little longer than the longest stream.
void wait_for_silence(std::int16_t com, const std::function<void()>& sending);
