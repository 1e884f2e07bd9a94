// The main screen: frames, the main title, the version line, the buffer
// label and line, the status frame and the menu.
#include <array>
#include <cstddef>

#include "buffer/prog_buffer.h"
#include "console/function_menu.h"
#include "console/main_loop.h"
#include "link/module.h"
#include "platform/console.h"
#include "screen/screen_kit.h"

namespace {

constexpr std::size_t TITLE_LENGTH = 27;
constexpr std::size_t TITLE_BUFFER = 100;

// The title is kept only scrambled: stored byte i is title byte i plus i,
// modulo 256. The scrambling runs at compile time, so the program holds
// nothing but the stored form.
consteval std::array<unsigned char, TITLE_LENGTH + 1> scramble(const char (&title)[TITLE_LENGTH + 1]) {
  std::array<unsigned char, TITLE_LENGTH + 1> stored{};
  for (std::size_t i = 0; i < TITLE_LENGTH; ++i)
    stored[i] = static_cast<unsigned char>(static_cast<unsigned char>(title[i]) + i);
  return stored;
}

constexpr std::array<unsigned char, TITLE_LENGTH + 1> STORED_TITLE = scramble("PROGRAMMATEUR ORMEK SYS QX3");

void rebuild_title(char (&title)[TITLE_BUFFER]) {
  std::size_t i = 0;
  for (; STORED_TITLE[i] != 0 && i < TITLE_BUFFER - 1; ++i)
    title[i] = static_cast<char>(static_cast<unsigned char>(STORED_TITLE[i] - i));
  title[i] = '\0';
}

constexpr std::uint8_t ATTR_MAIN_TEXT = 0x17;
constexpr std::uint8_t ATTR_BUFFER_LINE = 0x74;
constexpr std::uint8_t BACKGROUND_BITS = 0x70;
constexpr std::uint8_t BLUE_BACKGROUND = 0x10;

}  // namespace

void draw_main_screen(main_loop_state& loop) {
  platform::set_attribute(
      static_cast<std::uint8_t>((platform::current_attribute() & ~BACKGROUND_BITS) | BLUE_BACKGROUND));
  platform::clear_window();

  char title[TITLE_BUFFER];
  rebuild_title(title);
  draw_box(1, 1, 79, 23, title);
  draw_box(5, 6, 30, 12, "FONCTIONS MACH");
  draw_box(45, 6, 30, 12, "FONCTIONS EPROM");

  platform::set_attribute(ATTR_MAIN_TEXT);
  platform::move_cursor(18, 2);
  const double version = query_version();
  platform::print("version DOS : 3.00 , version programmateur : %4.2lf ", version);
  platform::move_cursor(5, 4);
  platform::write_text("CONTENU DU BUFFER : ");

  status_box("");
  for (std::int16_t n = 1; n <= MENU_SIZE; ++n) draw_menu_entry(n, MENU_NORMAL);
  // From a forced EPROM and then a forced MACH kind, the two refreshes grey
  // exactly the entries that the current kind disables.
  the_program().shown_kind = BUFFER_EPROM;
  refresh_availability();
  the_program().shown_kind = BUFFER_MACH;
  refresh_availability();
  draw_menu_entry(loop.menu_cursor, MENU_SELECTED);
  loop.redraw_pending = false;
}

void draw_buffer_line() {
  platform::move_cursor(25, 4);
  platform::set_attribute(ATTR_BUFFER_LINE);
  platform::write_text(buffer_line_text().c_str());
}
