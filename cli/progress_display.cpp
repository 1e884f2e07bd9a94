/*
 * Draws the progress on standard error from a progress_state the caller holds. A title finishes
 * the step before and restarts clock and total, updates redraw the bar, and progress_end closes
 * its line. line_open ties them together: draw sets it and end_line clears it.
 */
#include "cli/progress_display.h"

#include <cstdio>
#include <string>

#include "cli/progress_text.h"
#include "platform/clock.h"
#include "platform/standard_streams.h"

namespace {

void end_line(progress_state& progress) {
  if (progress.line_open) std::fputc('\n', stderr);
  progress.line_open = false;
}

void draw(progress_state& progress, std::int32_t done, std::int32_t total) {
  const double elapsed = (platform::millis() - progress.step_start_ms) / 1000.0;
  const auto columns = static_cast<std::size_t>(platform::standard_error_columns());
  const std::string line =
      progress_line(static_cast<std::size_t>(done), static_cast<std::size_t>(total), elapsed, columns);
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  progress.line_open = true;
}

}  // namespace

// The fresh state also drops the open line, total and stop mark of an earlier use.
void progress_enable(progress_state& progress, bool on) { progress = progress_state{on}; }

void progress_title(progress_state& progress, const char* title) {
  if (!progress.enabled) return;
  // Must come before the resets below, as the full bar is drawn from the old total and start time.
  progress_complete(progress);
  end_line(progress);
  std::fprintf(stderr, "%s\n", title);
  std::fflush(stderr);
  progress.step_start_ms = platform::millis();
  progress.total = 0;
  progress.stopped = false;
}

void progress_update(progress_state& progress, std::int32_t done, std::int32_t total) {
  if (!progress.enabled || total <= 0) return;
  progress.total = total;
  draw(progress, done, total);
}

void progress_complete(progress_state& progress) {
  if (!progress.enabled || !progress.line_open || progress.stopped || progress.total <= 0) return;
  draw(progress, progress.total, progress.total);
}

// Draws nothing: progress_complete now returns early, until the next title clears the mark.
void progress_stop(progress_state& progress) { progress.stopped = true; }

void progress_end(progress_state& progress) {
  if (progress.enabled) end_line(progress);
}
