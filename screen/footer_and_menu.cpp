// The footer line, text at a place, and the colours of menu entries.
#include "platform/console.h"
#include "screen/screen_kit.h"

void footer_text(const char* text) {
  platform::set_attribute(ATTR_FOOTER);
  platform::move_cursor(8, 25);
  platform::print("%70.70s", text);
}

void print_at(std::int16_t x, std::int16_t y, const char* text) {
  platform::move_cursor(x, y);
  platform::write_text(text);
}

void menu_attr(std::int16_t state) {
  switch (state) {
    case MENU_NORMAL: platform::set_attribute(ATTR_FRAME); break;
    case MENU_SELECTED: platform::set_attribute(ATTR_SELECTED); break;
    case MENU_UNAVAILABLE: platform::set_attribute(ATTR_UNAVAILABLE); break;
    default: break;
  }
}
