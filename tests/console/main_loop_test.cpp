// The main loop: turns, the recovery point, F1, the start-up and the end.
#include <deque>
#include <functional>
#include <string>

#include "console/function_menu.h"
#include "console_fixture.h"
#include "platform/keyboard.h"

namespace console_test {
namespace {

// Runs the main loop turn by turn, and once the whole program, against the scripted module and the
// virtual console. A test either queues keys beforehand or hands at_key_waits a list of steps,
// each of which checks the screen at the moment the program waits and then queues the keys that
// carry it on. The cases follow the loop's state from one turn to the next: a time-out or F1 in
// one turn shows its effect in the following one. TearDown fails a test whose steps did not all
// run, since their checks would otherwise be skipped silently.
class main_loop_test : public console_fixture {
 protected:
  // Each time the program waits for a key, the next step looks at the
  // screen and queues keys.
  void at_key_waits(std::deque<std::function<void()>> steps) {
    steps_ = std::move(steps);
    platform::set_key_wait_hook([this] {
      // With no steps left, nothing more is queued.
      if (steps_.empty()) return;
      // The step is taken off the list before it runs, so TearDown does not count it as missing.
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
    });
  }
  void TearDown() override {
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " key waits never came";
    console_fixture::TearDown();
  }
  std::deque<std::function<void()>> steps_;
};

const std::string ERROR_TEXT = "Erreur de communication";

TEST_F(main_loop_test, timeout_inside_an_entry_lands_at_the_recovery_point) {
  open_link();
  the_program().buffer_kind = BUFFER_MACH;
  the_program().module_version_code = 768;
  // The first turn draws the screen and selects the erase entry, leaving the time-out to happen in
  // the next turn.
  platform::script_keys("E");
  EXPECT_TRUE(run_turn(loop));
  EXPECT_EQ(loop.menu_cursor, 2);

  // From here on the module gives no answer, so the entry started by Enter runs into the time-out.
  module->silent = true;
  module->clear_sent();
  platform::script_keys("\r");
  EXPECT_TRUE(run_turn(loop)) << "the loop goes on after a time-out";
  EXPECT_TRUE(loop.unwound);
  // The time-out leaves the operation without passing through its normal end. A failure that is
  // merely returned does get the deactivation, as the function menu test shows.
  EXPECT_EQ(module->sent_text().find("J0"), std::string::npos) << "the closing deactivation is not sent";

  at_key_waits({
      [] {
        // The error frame waits for its key.
        EXPECT_EQ(cells_text(22, 37, 42), "Erreur");
        EXPECT_EQ(cells_text(23, 2, 24), ERROR_TEXT);
        EXPECT_TRUE(attr_span(23, 2, 24, 0x4F));
        platform::script_keys("x");
      },
      [this] {
        // The buffer line is drawn again; the error frame stays until the next key.
        EXPECT_EQ(cells_text(4, 25, 54), "FICHIER MACH                  ");
        EXPECT_EQ(cells_text(23, 2, 24), ERROR_TEXT);
        EXPECT_TRUE(loop.turn_after_error);
        platform::script_keys("D");
      },
  });
  // Counted before the turn, since it is this turn, not the one that timed out, that reports the
  // error and sounds the bell.
  const int bells = platform::bell_count();
  EXPECT_TRUE(run_turn(loop));
  EXPECT_EQ(platform::bell_count(), bells + 1);
  EXPECT_EQ(cells_text(22, 2, 79), std::string(78, '\xCD')) << "the empty status frame is back";
  EXPECT_EQ(cells_text(23, 2, 78), std::string(77, ' '));
  EXPECT_EQ(loop.menu_cursor, 14) << "the key then acts as usual";
  EXPECT_EQ(the_program().buffer_kind, BUFFER_MACH);
  EXPECT_TRUE(loop.keep_running);
  EXPECT_FALSE(loop.unwound);

  // The flag outlives the turn that reported the error and is cleared by the one after it.
  platform::script_keys("B");
  EXPECT_TRUE(run_turn(loop));
  EXPECT_FALSE(loop.turn_after_error) << "an ordinary turn clears the flag";
}

// Three turns: the first drawing times out at the version query, the second reports the error, and
// the third draws the screen.
TEST_F(main_loop_test, timeout_in_a_full_drawing_is_reported_and_the_drawing_retried) {
  open_link();
  module->silent = true;
  EXPECT_TRUE(run_turn(loop)) << "the first drawing is inside the recovery point";
  EXPECT_TRUE(loop.unwound);
  EXPECT_TRUE(loop.redraw_pending);

  module->silent = false;
  platform::script_keys(" ");   // dismisses the error frame
  platform::script_keys("\x1b");  // the turn's own key: nothing
  EXPECT_TRUE(run_turn(loop));
  EXPECT_TRUE(loop.redraw_pending) << "the screen is still to be drawn";
  // Still the query of the failed drawing; the reporting turn does not send another. The completed
  // drawing brings the count to 2.
  EXPECT_EQ(module->count('V'), 1);

  platform::script_keys("\x1b");
  EXPECT_TRUE(run_turn(loop));
  EXPECT_FALSE(loop.redraw_pending);
  EXPECT_EQ(module->count('V'), 2);
  EXPECT_EQ(cells_text(1, 27, 53), "PROGRAMMATEUR ORMEK SYS QX3");
}

TEST_F(main_loop_test, f1_shows_help_then_redraws_everything_keeping_the_selection) {
  // One help line of 13 + 67 = 80 characters and CR LF.
  write_file("ORMEKDOS.HLP", "AIDE EN LIGNE" + std::string(67, ' ') + "\r\n");
  open_link();
  platform::script_keys("X");
  EXPECT_TRUE(run_turn(loop));
  EXPECT_EQ(module->count('V'), 1);

  at_key_waits({
      [] {
        EXPECT_EQ(cells_text(1, 1, 13), "AIDE EN LIGNE");
        platform::script_keys("\x1b");
      },
  });
  platform::script_extended(platform::SCAN_F1);
  EXPECT_TRUE(run_turn(loop));
  // The F1 turn ends with the redraw merely requested. The next turn carries it out, which is
  // where the second version query comes from.
  EXPECT_TRUE(loop.redraw_pending);

  platform::script_keys("\x1b");
  EXPECT_TRUE(run_turn(loop));
  EXPECT_EQ(module->count('V'), 2) << "the version is queried again";
  EXPECT_EQ(cells_text(1, 27, 53), "PROGRAMMATEUR ORMEK SYS QX3");
  EXPECT_EQ(loop.menu_cursor, 13);
  // Column 46, row 9 is the first cell of entry 13.
  EXPECT_EQ(attr_at(46, 9), 0x9E);
}

// The steps walk through a session: empty buffer, L to select, Enter and the file name to load, Q
// and Enter to leave. The file holds 100 bytes of value 1, so the checksum is 100, shown in
// hexadecimal as 0064.
TEST_F(main_loop_test, buffer_line_follows_each_turn) {
  write_file("DEMO.BIN", std::string(100, '\x01'));
  open_link();
  at_key_waits({
      [] {
        EXPECT_EQ(cells_text(4, 25, 54), "VIDE                          ");
        EXPECT_TRUE(attr_span(4, 25, 54, 0x74));
        platform::script_keys("L");
      },
      [] { platform::script_keys("\rDEMO.BIN\r"); },
      [] {
        EXPECT_EQ(cells_text(4, 25, 53), "FICHIER EPROM CHECKSUM : 0064");
        EXPECT_EQ(the_program().shown_kind, BUFFER_EPROM);
        platform::script_keys("Q");
      },
      [] { platform::script_keys("\r"); },
  });
  // Ends when run_turn returns false, which the Enter on the quit entry brings about.
  while (run_turn(loop)) {
  }
}

TEST_F(main_loop_test, start_up_shows_help_before_configuring_twice_and_ends_in_white_on_black) {
  write_file("ORMEKDOS.HLP", "BIENVENUE" + std::string(71, ' ') + "\r\n");
  std::string configuration;
  for (const char* text : CONFIG_TEXTS) configuration += text;
  // A local copy of the pointer, so that the steps can capture it by value.
  scripted_line* m = module;
  at_key_waits({
      [m] {
        EXPECT_EQ(cells_text(1, 1, 9), "BIENVENUE");
        // The link is not opened by the test, so these bytes come from the program's own search
        // for the module.
        EXPECT_EQ(m->sent_text(), "HrHr") << "nothing but the search before the help";
        platform::script_keys("\x1b");
      },
      [m, configuration] {
        // Both configurations come after the help is closed and before the version query of the
        // first drawing.
        EXPECT_EQ(m->sent_text(), "HrHr" + configuration + configuration + "V");
        EXPECT_EQ(cells_text(2, 18, 67), "version DOS : 3.00 , version programmateur : 3.00 ");
        platform::script_keys("q");
      },
      [] { platform::script_keys("\r"); },
  });
  EXPECT_EQ(ormekdos_main(), 0);
  for (int y = 1; y <= 25; ++y) {
    EXPECT_EQ(platform::screen_row(y), std::string(80, ' ')) << "row " << y;
    EXPECT_TRUE(attr_span(y, 1, 80, 0x0F)) << "row " << y;
  }
}

}  // namespace
}  // namespace console_test
