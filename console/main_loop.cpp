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

main_loop_state main_loop;
std::int16_t shown_kind = BUFFER_EMPTY;

void reset_main_loop() {
  main_loop = main_loop_state{};
  shown_kind = BUFFER_EMPTY;
}

void dispatch_key(int key) {
  if (key == 0) {
    switch (platform::read_key()) {
      case platform::SCAN_F1:
        show_help();
        main_loop.redraw_pending = true;
        break;
      case platform::SCAN_UP: move_selection(MENU_UP); break;
      case platform::SCAN_DOWN: move_selection(MENU_DOWN); break;
      default: break;
    }
    return;
  }
  if (key == '\r') {
    run_selected_entry();
    return;
  }
  select_hot_key(key);
}

bool run_turn() {
  // The try block is the recovery point: a link_timeout anywhere in the
  // turn, or in the full drawing that opens the next one, comes back here
  // and the next turn resumes with the error report.
  try {
    if (main_loop.unwound) {
      main_loop.unwound = false;
      comm_error();
      main_loop.turn_after_error = true;
    } else {
      if (main_loop.redraw_pending) draw_main_screen();
      main_loop.turn_after_error = false;
    }
    shown_kind = buffer_kind;
    draw_buffer_line();
    const int key = platform::read_key();
    if (main_loop.turn_after_error) status_box("");
    dispatch_key(key);
  } catch (const link_timeout&) {
    main_loop.unwound = true;
  }
  return main_loop.keep_running;
}

int ormekdos_main() {
  static screen_sink screen;
  set_op_sink(&screen);
  if (find_module() == 0) {
    platform::print("\n\rMODULE ORMEK SYS INTROUVABLE\n\r");
    platform::print("VERIFIEZ VOS CABLES ET/OU SON ALIMENTATION\n\r");
    platform::read_key();
    platform::exit_program(1);
  }
  show_help();
  configure_module();
  configure_module();

  reset_main_loop();
  while (run_turn()) {
  }
  platform::set_attribute(0x0F);
  platform::clear_window();
  return 0;
}
