/*
 * Builds the progress line as plain text: the figures are formatted first and the bar gets the
 * room they leave.
 */
#include "cli/progress_text.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t DEFAULT_COLUMNS = 80;
constexpr std::size_t NARROWEST_BAR = 5;

}  // namespace

std::string progress_line(std::size_t done, std::size_t total, double elapsed_seconds, std::size_t columns) {
  if (done > total) done = total;
  // A total of 0 counts as finished: 100% and a full bar, with no division by zero.
  const unsigned percent = total ? static_cast<unsigned>(done * 100 / total) : 100;
  char left[16] = "--:--";
  if (done > 0 && elapsed_seconds >= 0) {
    // Remaining bytes at the pace so far: 8192 of 32768 in 10 s leaves 30 s, shown as 0:30.
    const double seconds = elapsed_seconds * static_cast<double>(total - done) / static_cast<double>(done);
    const unsigned whole = static_cast<unsigned>(seconds + 0.5);
    std::snprintf(left, sizeof left, "%u:%02u", whole / 60, whole % 60);
  }
  char figures[96];
  std::snprintf(figures, sizeof figures, "%3u%%  %6zu/%zu bytes  %5s left", percent, done, total, left);
  // The last column stays free: a terminal that wraps there would put the
  // next redraw on a new line.
  const std::size_t room = (columns ? columns : DEFAULT_COLUMNS) - 1;
  const std::string tail = figures;
  // The 3 are the brackets and the space. A tail of 36 characters needs room for 44, so 44 columns
  // (room 43) show figures alone.
  if (tail.size() + 3 + NARROWEST_BAR > room) return tail.substr(0, room);
  const std::size_t width = std::min(static_cast<std::size_t>(PROGRESS_BAR_CELLS), room - tail.size() - 3);
  const std::size_t cells = total ? done * width / total : width;
  return "[" + std::string(cells, '#') + std::string(width - cells, '.') + "] " + tail;
}
