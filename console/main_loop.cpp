// Start-up, the turns of the main loop with their recovery point, the key
// dispatch and the end of the program.
#include "console/main_loop.h"

#include "buffer/prog_buffer.h"
#include "console/function_menu.h"
#include "console/help_viewer.h"
#include "console/screen_sink.h"
#include "link/link.h"
#include "link/module.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "screen/screen_kit.h"

void dispatch_key(main_loop_state& loop, int key) {
  if (key == 0) {
    switch (platform::read_key()) {
      case platform::SCAN_F1:
        show_help();
        loop.redraw_pending = true;
        break;
      case platform::SCAN_UP: move_selection(loop, MENU_UP); break;
      case platform::SCAN_DOWN: move_selection(loop, MENU_DOWN); break;
      default: break;
    }
    return;
  }
  if (key == platform::KEY_ENTER) {
    run_selected_entry(loop);
    return;
  }
  select_hot_key(loop, key);
}

bool run_turn(main_loop_state& loop) {
  // The try block is the recovery point: a link_timeout anywhere in the
  // turn, or in the full drawing that opens the next one, comes back here
  // and the next turn resumes with the error report.
  try {
    if (loop.unwound) {
      loop.unwound = false;
      comm_error();
      // An abandoned read has emptied the buffer; the menu follows.
      refresh_availability();
      loop.turn_after_error = true;
    } else {
      if (loop.redraw_pending) draw_main_screen(loop);
      loop.turn_after_error = false;
    }
    the_program().shown_kind = the_program().buffer_kind;
    draw_buffer_line();
    const int key = platform::read_key();
    if (loop.turn_after_error) status_box("");
    dispatch_key(loop, key);
  } catch (const link_timeout&) {
    loop.unwound = true;
  }
  return loop.keep_running;
}

int ormekdos_main() {
  screen_sink screen;
  the_program().sink = &screen;
  if (find_module() == 0) {
    platform::print("\n\rMODULE ORMEK SYS INTROUVABLE\n\r");
    platform::print("VERIFIEZ VOS CABLES ET/OU SON ALIMENTATION\n\r");
    platform::read_key();
    platform::exit_program(1);
  }
  show_help();
  configure_module();
  configure_module();

  main_loop_state loop;
  while (run_turn(loop)) {
  }
  the_program().sink = nullptr;
  platform::set_attribute(0x0F);
  platform::clear_window();
  return 0;
}
