// The framed Ok/Annule question and the framed notice, each in a text
// window centred on column 40 from row 10 to row 15.
#include <string>

#include "install/dos/dos_installer.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/screen_kit.h"

namespace {

// The longest text whose window (w = even length + 6) fits the screen.
constexpr std::size_t DIALOG_TEXT_MAX = 73;

// Opens the window for the text and draws its frame; returns w.
int open_dialog(const std::string& text) {
  int w = static_cast<int>(text.size() & ~std::size_t{1}) + 6;
  platform::set_window(40 - w / 2, 10, 40 + w / 2, 15);
  platform::set_attribute(ATTR_FRAME);
  platform::clear_window();
  draw_box(1, 1, static_cast<std::int16_t>(w), 4, text.c_str());
  return w;
}

// A longer text keeps its end, as frame titles do: for a level being
// created, the end is what tells it apart.
std::string fitted(const char* text) {
  std::string whole = text;
  return whole.size() > DIALOG_TEXT_MAX ? whole.substr(whole.size() - DIALOG_TEXT_MAX) : whole;
}

void close_dialog() { platform::set_window(1, 1, platform::SCREEN_COLUMNS, platform::SCREEN_ROWS); }

}  // namespace

bool ok_cancel_dialog(const char* title) {
  int w = open_dialog(fitted(title));
  bool ok = true;
  for (;;) {
    platform::set_attribute(ok ? ATTR_BUTTON_FOCUS : ATTR_BUTTON);
    print_at(static_cast<std::int16_t>(w / 4), 3, "Ok");
    platform::set_attribute(ok ? ATTR_BUTTON : ATTR_BUTTON_FOCUS);
    print_at(static_cast<std::int16_t>(3 * w / 4), 3, "Annule");
    int key = platform::read_key();
    if (key == 0) {
      int scan = platform::read_key();
      if (scan == platform::SCAN_UP || scan == platform::SCAN_DOWN) ok = !ok;
    } else if (key == platform::KEY_TAB) {
      ok = !ok;
    } else if (key == platform::KEY_ENTER) {
      break;
    } else if (key == platform::KEY_ESCAPE) {
      ok = false;
      break;
    }
  }
  close_dialog();
  return ok;
}

void notice_dialog(const char* text) {
  int w = open_dialog(fitted(text));
  platform::set_attribute(ATTR_BUTTON_FOCUS);
  print_at(static_cast<std::int16_t>(w / 2 - 1), 3, "Ok");
  for (;;) {
    int key = platform::read_key();
    if (key == 0)
      platform::read_key();
    else if (key == platform::KEY_ENTER)
      break;
  }
  close_dialog();
}
