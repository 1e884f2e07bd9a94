// The progress bar of qx3 on standard error: the title of each step on a
// line of its own, then one line redrawn in place with a carriage return.
// Drawn only when standard error is a terminal and --quiet was not given;
// it never moves the cursor elsewhere, clears nothing and reads nothing.
#pragma once

#include <cstdint>

// Where the bar stands, held by the run it shows.
struct progress_state {
  bool enabled = false;
  bool line_open = false;   // a bar line waits for its end
  bool stopped = false;     // the step ended in an error: its bar stays
  std::uint32_t step_start_ms = 0;
  std::int32_t total = 0;
};

void progress_enable(progress_state& progress, bool on);
// A step begins: the line of the step before is ended, the title printed.
// A new step means the one before went through (an error would have ended
// the operation), so its bar is drawn full first.
void progress_title(progress_state& progress, const char* title);
// done of total bytes are through.
void progress_update(progress_state& progress, std::int32_t done, std::int32_t total);
// The step's transfer ended as a whole: the bar drawn full, unless an
// error stopped it.
void progress_complete(progress_state& progress);
void progress_stop(progress_state& progress);
// The last line ended, before the program writes anything else.
void progress_end(progress_state& progress);
