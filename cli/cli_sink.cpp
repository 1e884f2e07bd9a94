/*
 * Passes an operation's reports to the progress display and the shared qx3 state: a new status
 * replaces the last, device errors accumulate, and COMM_ERROR_TEXT sets a flag instead.
 */
#include "cli/cli_sink.h"

#include <cstring>

#include "cli/progress_display.h"
#include "cli/qx3_state.h"
#include "link/link.h"

void cli_sink::title(const char* text) { progress_title(text); }

void cli_sink::progress(std::int32_t done, std::int32_t total, std::int32_t) { progress_update(done, total); }

void cli_sink::status(const char* text) {
  progress_complete();
  qx3.last_status = text;
}

void cli_sink::error(const char* text) {
  progress_stop();
  if (std::strcmp(text, COMM_ERROR_TEXT) == 0)
    qx3.communication_failed = true;
  else
    qx3.device_errors.emplace_back(text);
}
