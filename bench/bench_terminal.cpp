// Terminal bytes that the front end writes for ORMEKDOS's own drawings: the
// main screen drawn over the help page, one progress-bar step, one menu
// move. The program runs in-process against the simulated module on COM1,
// on the virtual clock.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "console/function_menu.h"
#include "console/help_viewer.h"
#include "console/main_loop.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/serial_line.h"
#include "platform/terminal_render.h"
#include "screen/screen_kit.h"
#include "serial/serial.h"
#include "simulator/sim_line.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

void row(const char* metric, std::size_t value, std::size_t goal) {
  std::printf("| %s | %zu bytes | <= %zu bytes | %s |\n", metric, value, goal, value <= goal ? "yes" : "NO");
}

// The help file the build makes next to bench/; without it, a page of text
// as dense as a help page can be (every column of its 23 lines written).
void place_help_file(const fs::path& folder) {
  const fs::path build = bench::build_folder();
  const fs::path built = build / "ORMEKDOS.HLP";
  if (!build.empty() && fs::exists(built)) {
    fs::copy_file(built, folder / "ORMEKDOS.HLP");
    return;
  }
  std::ofstream page(folder / "ORMEKDOS.HLP", std::ios::binary);
  for (int line = 0; line < HELP_PAGE_LINES; ++line) {
    for (int column = 0; column < HELP_LINE_BYTES - 2; ++column) page.put(static_cast<char>('A' + (line + column) % 26));
    page << "\r\n";
  }
}

}  // namespace

int main() {
  test_support::scratch_folder scratch("bench-term-");
  const fs::path& folder = scratch.path();
  place_help_file(folder);
  fs::current_path(folder);

  platform::use_virtual_clock();
  std::unique_ptr<platform::serial_line> line;
  if (auto error = sim::make_line("pace=fast", line)) {
    std::fprintf(stderr, "simulated module: %s\n", error->c_str());
    return 1;
  }
  platform::wire_port(1, std::move(line));
  hold_link_port(new serial(1, 9600, 0, 8, 1));
  main_loop_state loop;

  // The help page as the viewer leaves it when ESC closes it.
  platform::frame_renderer renderer;
  platform::push_key(27);
  show_help();
  renderer.render();
  draw_main_screen(loop);
  row("terminal bytes, main screen drawn after the help", renderer.render().size(), 8192);
  renderer.invalidate();
  row("terminal bytes, main screen redrawn whole", renderer.render().size(), 8192);

  // The move is measured from the main screen's start state, before the
  // status frame below changes anything.
  move_selection(loop, MENU_DOWN);
  row("terminal bytes, menu move", renderer.render().size(), 200);

  // A step in mid-bar that paints exactly one more cell.
  constexpr int TOTAL = 127;
  int step = TOTAL / 2;
  while ((step - 1) * BAR_WIDTH / TOTAL + 1 != step * BAR_WIDTH / TOTAL) ++step;
  status_box("PROGRESSION DU TEST DE VIRGINITE DE L'EPROM DESTINATION");
  progress_bar(step - 1, TOTAL);
  renderer.render();
  progress_bar(step, TOTAL);
  row("terminal bytes, progress bar step", renderer.render().size(), 32);

  fs::current_path(folder.parent_path());
  return 0;
}
