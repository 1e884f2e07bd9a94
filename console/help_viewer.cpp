// Pages through the help file, one page of 23 lines of 82 bytes at a time.
#include "console/help_viewer.h"

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/share_folder.h"

namespace {

constexpr std::uint8_t ATTR_HELP = 0x17;
constexpr int KEY_LINE_ROW = 24;
constexpr int LINE_SHOWN = 80;

void draw_page(int handle, std::int16_t page, std::int16_t last_page) {
  char text[HELP_PAGE_BYTES + 1];
  platform::file_seek(handle, static_cast<std::int32_t>(page) * HELP_PAGE_BYTES, platform::SEEK_FROM_START);
  const long got = platform::file_read(handle, text, HELP_PAGE_BYTES);
  const int length = got > 0 ? static_cast<int>(got) : 0;
  text[length] = '\0';

  // Rows below a short page keep what the screen showed before.
  for (int k = 0; k < HELP_PAGE_LINES && k * HELP_LINE_BYTES < length; ++k) {
    platform::move_cursor(1, k + 1);
    const char* line = text + k * HELP_LINE_BYTES;
    for (int i = 0; i < LINE_SHOWN && k * HELP_LINE_BYTES + i < length && line[i] != '\0'; ++i)
      platform::write_char(static_cast<std::uint8_t>(line[i]));
  }

  platform::move_cursor(1, KEY_LINE_ROW);
  int written = platform::print("ESC : SORTIE DE L AIDE    ");
  if (page > 0) written += platform::print("HAUT : PAGE PRECEDENTE  ");
  if (page < last_page) written += platform::print("BAS : PAGE SUIVANTE     ");
  // Blank the rest of the key line so no label of an earlier page remains.
  while (written++ < platform::SCREEN_COLUMNS - 1) platform::write_char(' ');
}

}  // namespace

void show_help() {
  platform::set_attribute(ATTR_HELP);
  platform::clear_window();

  // Read only: a help file installed read-only is still shown. The current
  // folder's help first, then the installed one, so that an installed
  // program shows its help wherever it is started.
  const unsigned mode = platform::OPEN_READ | platform::OPEN_BINARY;
  int handle = platform::file_open("ORMEKDOS.HLP", mode);
  if (handle < 0) {
    const std::string installed = platform::installed_data_file("ORMEKDOS.HLP");
    if (!installed.empty()) handle = platform::file_open_host(installed.c_str(), mode);
  }
  if (handle < 0) return;

  const long length = platform::file_length(handle);
  const std::int16_t last_page = static_cast<std::int16_t>(length > 0 ? length / HELP_PAGE_BYTES : 0);
  std::int16_t page = 0;
  bool redraw = true;
  for (;;) {
    if (redraw) {
      draw_page(handle, page, last_page);
      redraw = false;
    }
    const int key = platform::read_key();
    if (key == 0) {
      const int scan = platform::read_key();
      if (scan == platform::SCAN_UP && page > 0) {
        --page;
        redraw = true;
      } else if (scan == platform::SCAN_DOWN && page < last_page) {
        ++page;
        redraw = true;
      }
      continue;
    }
    if (key == platform::KEY_ESCAPE) break;
  }
  platform::file_close(handle);
}
