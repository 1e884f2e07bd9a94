// Terminal bytes that the front end writes for the screens the programs
// draw: a whole main screen, one progress-bar step, one menu move.
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/terminal_render.h"

namespace {

using namespace platform;

constexpr std::uint8_t FRAME = 0x1F, TITLE = 0x1E, TEXT = 0x17, GREYED = 0x18, SELECTED = 0x70,
                       FOOTER = 0x30, BAR = 0x40, ERROR_TEXT = 0x4F;

void row(const char* metric, std::size_t value, std::size_t goal) {
  std::printf("| %s | %zu bytes | <= %zu bytes | %s |\n", metric, value, goal, value <= goal ? "yes" : "NO");
}

void box(int x, int y, int width, int height) {
  set_attribute(FRAME);
  move_cursor(x, y);
  write_char(0xC9);
  for (int i = 0; i < width - 2; ++i) write_char(0xCD);
  write_char(0xBB);
  for (int line = 1; line < height - 1; ++line) {
    move_cursor(x, y + line);
    write_char(0xBA);
    move_cursor(x + width - 1, y + line);
    write_char(0xBA);
  }
  move_cursor(x, y + height - 1);
  write_char(0xC8);
  for (int i = 0; i < width - 2; ++i) write_char(0xCD);
  // The bottom right corner of the screen would scroll it: stop before.
  if (x + width - 1 < SCREEN_COLUMNS || y + height - 1 < SCREEN_ROWS) write_char(0xBC);
}

std::string label(int entry) {
  char text[32];
  std::snprintf(text, sizeof text, "%2d %-23.23s", entry, "Programmation EPROM");
  return text;
}

void menu_entry(int entry, std::uint8_t attr) {
  set_attribute(attr);
  move_cursor(entry <= 11 ? 4 : 42, 7 + (entry - 1) % 11);
  write_text(label(entry).c_str());
}

void footer(const char* text) {
  set_attribute(FOOTER);
  move_cursor(8, 25);
  print("%70.70s", text);
}

// A main screen as ORMEKDOS draws it: frames, title, version, buffer line,
// 22 entries (some greyed, one selected), the status frame and the footer.
void draw_main_screen() {
  set_attribute(TEXT);
  clear_window();
  box(1, 1, 80, 24);
  set_attribute(TITLE);
  move_cursor(27, 1);
  write_text(" Programmateur ORMEK SYS ");
  set_attribute(TEXT);
  move_cursor(3, 2);
  write_text("Version 3.00            Module : COM1            Type EPROM : 27256");
  box(2, 3, 78, 3);
  set_attribute(TEXT);
  move_cursor(4, 4);
  write_text("Tampon : EPROM 27256   Somme : 3FC0   Fichier : C:\\ORMEK\\DEMO.BIN");
  for (int entry = 1; entry <= 22; ++entry) menu_entry(entry, entry % 5 == 0 ? GREYED : FRAME);
  menu_entry(1, SELECTED);
  box(1, 21, 80, 4);
  set_attribute(ERROR_TEXT);
  move_cursor(3, 22);
  write_text(" Pr\xEAt ");
  footer("Lit le contenu de l'EPROM source dans le tampon");
}

}  // namespace

int main() {
  reset_console();
  frame_renderer renderer;
  renderer.render();
  draw_main_screen();
  std::size_t drawing = renderer.render().size();
  renderer.invalidate();
  std::size_t redraw = renderer.render().size();
  row("terminal bytes, main screen drawn", drawing, 8192);
  row("terminal bytes, main screen redrawn whole", redraw, 8192);

  // Progress bar on row 23 of the status frame, one cell per step.
  set_attribute(BAR);
  move_cursor(2, 23);
  for (int i = 0; i < 30; ++i) write_char(' ');
  renderer.render();
  write_char(' ');
  row("terminal bytes, progress bar step", renderer.render().size(), 32);

  menu_entry(1, FRAME);
  menu_entry(2, SELECTED);
  footer("Teste si l'EPROM source est vierge (tous les octets \xE0 FF)");
  row("terminal bytes, menu move", renderer.render().size(), 200);
  return 0;
}
