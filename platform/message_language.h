// The language of the texts the platform and the simulated module hand a
// program to show: French, the system's own, unless the program speaks
// English, as qx3 does.
#pragma once

namespace platform {

void speak_english(bool on);

// french or english, as the program speaks.
const char* said(const char* french, const char* english);

}  // namespace platform
