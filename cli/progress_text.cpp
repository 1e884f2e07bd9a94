#include "cli/progress_text.h"

#include <cstdio>

std::string progress_line(std::size_t done, std::size_t total, double elapsed_seconds) {
  if (done > total) done = total;
  const std::size_t cells = total ? done * PROGRESS_BAR_CELLS / total : PROGRESS_BAR_CELLS;
  const unsigned percent = total ? static_cast<unsigned>(done * 100 / total) : 100;
  std::string bar(cells, '#');
  bar.append(PROGRESS_BAR_CELLS - cells, '.');
  char left[16] = "--:--";
  if (done > 0 && elapsed_seconds >= 0) {
    const double seconds = elapsed_seconds * static_cast<double>(total - done) / static_cast<double>(done);
    const unsigned whole = static_cast<unsigned>(seconds + 0.5);
    std::snprintf(left, sizeof left, "%u:%02u", whole / 60, whole % 60);
  }
  char line[128];
  std::snprintf(line, sizeof line, "[%s] %3u%%  %6zu/%zu bytes  %5s left", bar.c_str(), percent, done, total, left);
  return line;
}
