#include "cli/cli_sink.h"

#include "cli/progress_display.h"
#include "cli/qx3_state.h"

void cli_sink::title(const char* text) { progress_title(text); }

void cli_sink::progress(std::int32_t done, std::int32_t total, std::int32_t) { progress_update(done, total); }

void cli_sink::status(op_reason reason, const char*) {
  progress_complete();
  qx3_.last_status = reason;
}

void cli_sink::error(op_reason reason, const char*) {
  progress_stop();
  qx3_.errors.push_back(reason);
}
