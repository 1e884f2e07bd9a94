#include "console/screen_sink.h"

#include "screen/screen_kit.h"

void screen_sink::title(op_step, const char* text) { status_box(text); }

// The bar counts steps: it is full when the last block or row begins.
void screen_sink::progress(std::int32_t done, std::int32_t total, std::int32_t step) {
  if (step <= 0) return;
  const std::int32_t last_step = total / step - 1;
  if (last_step > 0) progress_bar(done / step, last_step);
}

// The texts are shown as they are, whatever the reason.
void screen_sink::status(op_reason, const char* text) { status_text(text); }

void screen_sink::error(op_reason, const char* text) { error_box(text); }
