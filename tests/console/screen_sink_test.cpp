// The screen sink: each report of an operation leaves the screen exactly
// as the screen kit call it stands for, the cursor, the attribute, the
// bar's count and the bell included.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/screen_sink.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/screen_kit.h"
#include "tests/support/screen_reset.h"

namespace {

struct screen_state {
  std::vector<std::string> cells;
  int cursor_x, cursor_y, attribute, bar_cells, bells;
  bool operator==(const screen_state&) const = default;
};

screen_state screen_now() {
  screen_state s{{}, platform::screen_cursor_column(), platform::screen_cursor_row(),
                 platform::current_attribute(), the_program().screen_kit.bar_cells, platform::bell_count()};
  for (int y = 1; y <= platform::SCREEN_ROWS; ++y) {
    std::string row = platform::screen_row(y);
    for (int x = 1; x <= platform::SCREEN_COLUMNS; ++x) row += static_cast<char>(platform::screen_cell(x, y).attr);
    s.cells.push_back(row);
  }
  return s;
}

// The screen after the steps, from a fresh screen with one key waiting
// for an error frame.
screen_state after(const std::function<void()>& steps) {
  test_support::reset_screen_and_keys();
  platform::script_keys(" ");
  steps();
  return screen_now();
}

TEST(screen_sink, every_report_draws_what_its_screen_kit_call_draws) {
  screen_sink sink;
  struct row {
    const char* name;
    std::function<void()> report;
    std::function<void()> kit;
  };
  const row rows[] = {
      {"title", [&] { sink.title(STEP_READ_MACH, "PROGRESSION LECTURE DU MACH"); },
       [] { status_box("PROGRESSION LECTURE DU MACH"); }},
      {"status", [&] { sink.status(REASON_SUCCESS, "EPROM SOURCE LUE"); }, [] { status_text("EPROM SOURCE LUE"); }},
      {"failed status", [&] { sink.status(REASON_NOT_BLANK, "ECHEC TEST VIRGINITE MACH"); },
       [] { status_text("ECHEC TEST VIRGINITE MACH"); }},
      {"error", [&] { sink.error(REASON_COMMUNICATION, "Erreur de communication"); },
       [] { error_box("Erreur de communication"); }},
      {"title then error", [&] { sink.title(STEP_VERIFY_EPROM, "T"); sink.error(REASON_MISMATCH, "Erreur v\xE9" "rification 0105"); },
       [] { status_box("T"); error_box_hex("Erreur v\xE9" "rification", 0x0105); }},
  };
  for (const row& r : rows) {
    EXPECT_EQ(after(r.report), after(r.kit)) << r.name;
  }
}

TEST(screen_sink, the_bar_moves_by_blocks_and_rows_as_the_kit_draws_them) {
  screen_sink sink;
  struct row {
    const char* name;
    int steps;
    int step_bytes;
  };
  // The three EPROM sizes in blocks of 256 bytes, the MACH in rows of 72.
  const row rows[] = {{"2764", 32, 256}, {"27128", 64, 256}, {"27256", 128, 256}, {"MACH", 61, 72}};
  for (const row& r : rows) {
    for (int k = 0; k < r.steps; ++k) {
      const int total = r.steps * r.step_bytes;
      const screen_state reported = after([&] {
        sink.title(STEP_READ_SOURCE, "");
        for (int i = 0; i <= k; ++i) sink.progress(i * r.step_bytes, total, r.step_bytes);
      });
      const screen_state drawn = after([&] {
        status_box("");
        for (int i = 0; i <= k; ++i) progress_bar(i, r.steps - 1);
      });
      ASSERT_EQ(reported, drawn) << r.name << " step " << k;
    }
    EXPECT_EQ(the_program().screen_kit.bar_cells, BAR_WIDTH) << r.name << ": full when the last step begins";
  }
}

}  // namespace
