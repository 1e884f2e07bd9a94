// The progress line qx3 draws on a terminal: bar, percent, bytes and the
// time left.
#pragma once

#include <cstddef>
#include <string>

constexpr int PROGRESS_BAR_CELLS = 30;

// "[#########.....................]  30%   9728/32768 bytes   0:23 left";
// the time left is estimated from the pace so far, "--:--" before the
// first block is through. The line keeps below columns (80 when 0), so a
// carriage return redraws it in place: the bar narrows first, then goes,
// then the figures are cut.
std::string progress_line(std::size_t done, std::size_t total, double elapsed_seconds, std::size_t columns = 0);
