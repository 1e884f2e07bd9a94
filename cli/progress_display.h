// The progress bar of qx3 on standard error: the title of each step on a
// line of its own, then one line redrawn in place with a carriage return.
// Drawn only when standard error is a terminal and --quiet was not given;
// it never moves the cursor elsewhere, clears nothing and reads nothing.
#pragma once

#include <cstdint>

void progress_enable(bool on);
// A step begins: the line of the step before is ended, the title printed.
// A new step means the one before went through (an error would have ended
// the operation), so its bar is drawn full first.
void progress_title(const char* title);
// done of total bytes are through.
void progress_update(std::int32_t done, std::int32_t total);
// The step's transfer ended as a whole: the bar drawn full, unless an
// error stopped it.
void progress_complete();
void progress_stop();
// The last line ended, before the program writes anything else.
void progress_end();
