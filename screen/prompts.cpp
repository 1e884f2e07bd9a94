// The prompts on the message line: line input, yes/no, error messages.
#include <cstdio>

#include "platform/console.h"
#include "screen/message_line.h"
#include "screen/screen_kit.h"

namespace {

constexpr std::uint8_t BELL = 7;

// Reads one key without echo; an extended key is taken whole, so none of
// its codes is left for the next read. Returns the first code.
int read_whole_key() {
  const int key = platform::read_key();
  if (key == 0) platform::read_key();
  return key;
}

}  // namespace

const char* prompt_input(const char* title) {
  status_box(title);
  platform::move_cursor(MESSAGE_COLUMN, MESSAGE_ROW);
  platform::set_attribute(ATTR_FRAME);
  platform::read_line(the_program().screen_kit.input_line, INPUT_LINE_LIMIT);
  return the_program().screen_kit.input_line;
}

bool ask_yes_no(const char* question) {
  platform::move_cursor(MESSAGE_COLUMN, MESSAGE_ROW);
  platform::print("%s (O/N) : ", question);
  const int key = read_whole_key();
  return key == 'O' || key == 'o';
}

void error_box(const char* message) {
  platform::write_char(BELL);
  status_box("Erreur");
  platform::move_cursor(MESSAGE_COLUMN, MESSAGE_ROW);
  platform::set_attribute(ATTR_ERROR);
  platform::write_text(message);
  read_whole_key();
}

void error_box_hex(const char* message, std::uint16_t value) {
  char text[100];
  std::snprintf(text, sizeof text, "%s %04X", message, static_cast<unsigned>(value));
  error_box(text);
}
