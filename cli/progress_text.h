// The progress line qx3 draws on a terminal: bar, percent, bytes and the
// time left.
#pragma once

#include <cstddef>
#include <string>

constexpr int PROGRESS_BAR_CELLS = 30;

// "[#########.....................]  30%   9728/32768 bytes   0:23 left";
// the time left is estimated from the pace so far, "--:--" before the
// first block is through.
std::string progress_line(std::size_t done, std::size_t total, double elapsed_seconds);
