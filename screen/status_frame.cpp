// The status frame at the bottom of the screen: its message line and the
// progress bar painted on it.
#include "platform/console.h"
#include "screen/message_line.h"
#include "screen/screen_kit.h"

void status_box(const char* title) {
  draw_box(1, 22, 79, 2, title);
  platform::move_cursor(MESSAGE_COLUMN, MESSAGE_ROW);
  platform::set_attribute(ATTR_BLANK);
  for (int i = 0; i < BAR_WIDTH; ++i) platform::write_char(' ');
  the_program().screen_kit.bar_cells = 0;
}

void status_text(const char* message) {
  status_box("");
  platform::move_cursor(MESSAGE_COLUMN, MESSAGE_ROW);
  platform::set_attribute(ATTR_FRAME);
  platform::write_text(message);
}

void progress_bar(std::int32_t done, std::int32_t total) {
  const std::int32_t last = done * BAR_WIDTH / total;
  platform::move_cursor(MESSAGE_COLUMN + the_program().screen_kit.bar_cells, MESSAGE_ROW);
  platform::set_attribute(ATTR_BAR);
  for (std::int32_t i = the_program().screen_kit.bar_cells; i < last; ++i) platform::write_char(' ');
  // Painted cells stay painted; only the count follows the caller.
  the_program().screen_kit.bar_cells = static_cast<std::int16_t>(last);
}
