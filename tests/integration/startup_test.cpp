// ORMEKDOS from start to end against the simulated module: discovery, the
// help, the configuration, the main screen, F1, a time-out in a redraw,
// the bracket of a device entry, and the two ways the program ends.
#include <cstdio>
#include <string>
#include <vector>

#include "console/main_loop.h"
#include "link/module.h"
#include "ormekdos_fixture.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/screen_kit.h"
#include "simulator/module.h"

namespace integration {
namespace {

using startup = ormekdos_fixture;

// It is passed on as a pointer with length 1, since a lone char has no terminating zero.
constexpr char ESC = 27;

// The module's full log keeps each configuration text as one entry, "cfg " followed by the text,
// in the order of CONFIG_TEXTS.
std::vector<std::string> configuration_log() {
  std::vector<std::string> log;
  for (const char* text : CONFIG_TEXTS) log.push_back(std::string("cfg ") + text);
  return log;
}

// Entries must match whole: "V" counts the version query but not a longer entry that merely
// contains a V.
int count(const std::vector<std::string>& log, const std::string& entry) {
  int n = 0;
  for (const std::string& e : log) n += e == entry;
  return n;
}

bool has_text(int y, const std::string& text) { return platform::screen_row(y).find(text) != std::string::npos; }

TEST_F(startup, the_help_comes_before_the_configuration_then_the_main_screen_then_the_end) {
  wire_module("pace=fast,version=2.50");
  at_key_wait([this] {
    EXPECT_TRUE(has_text(24, "ESC : SORTIE DE L AIDE"));
    // The two "Hr" come from the search for the module. Nothing else may be logged yet, which
    // proves that the help is shown before any configuration text goes out.
    EXPECT_EQ(module->full_log(), (std::vector<std::string>{"Hr", "Hr"}));
    platform::script_keys({&ESC, 1});
  });
  at_key_wait([this] {
    std::vector<std::string> expected{"Hr", "Hr"};
    // The whole configuration is expected twice before the version query, so dropping or adding
    // one pass changes the expected log.
    for (int twice = 0; twice < 2; ++twice)
      for (const std::string& text : configuration_log()) expected.push_back(text);
    expected.push_back("V");
    EXPECT_EQ(module->full_log(), expected);
    EXPECT_TRUE(has_text(2, "version DOS : 3.00 , version programmateur : 2.50 ")) << row(2);
    // row() strips trailing blanks, so the padding after VIDE can match only if something
    // non-blank stands further right on the row.
    EXPECT_EQ(row(4).substr(4, 50), "CONTENU DU BUFFER : VIDE                          ");
    EXPECT_EQ(platform::screen_cell(6, 8).attr, ATTR_SELECTED);
    platform::script_keys("Q\r");
  });
  EXPECT_EQ(run_program(), 0);
  // Screen coordinates start at 1. The program must leave every cell blank with attribute 0x0F;
  // the ASSERT stops at the first bad cell instead of reporting each one.
  for (int y = 1; y <= platform::SCREEN_ROWS; ++y)
    for (int x = 1; x <= platform::SCREEN_COLUMNS; ++x) {
      const platform::cell& c = platform::screen_cell(x, y);
      ASSERT_TRUE(c.ch == ' ' && c.attr == 0x0F) << "cell " << x << "," << y;
    }
}

TEST_F(startup, f1_shows_the_help_and_the_redraw_queries_the_version_again_and_keeps_the_selection) {
  wire_module();
  at_key_wait([] { platform::script_keys({&ESC, 1}); });
  at_key_wait([] {
    // The selection is moved off its starting entry before F1; otherwise a redraw that reset it
    // would look the same as one that kept it.
    platform::script_keys("d");
    platform::script_extended(platform::SCAN_F1);
  });
  at_key_wait([] {
    EXPECT_TRUE(has_text(24, "ESC : SORTIE DE L AIDE"));
    platform::script_keys({&ESC, 1});
  });
  at_key_wait([this] {
    // One "V" belongs to the first main screen and one to the redraw after the help.
    EXPECT_EQ(count(commands(), "V"), 2);
    EXPECT_TRUE(has_text(2, "version programmateur : 3.00 ")) << row(2);
    // Both cells are checked: the entry chosen with "d" is still highlighted, and the starting
    // entry has gone back to the plain frame attribute.
    EXPECT_EQ(platform::screen_cell(46, 10).attr, ATTR_SELECTED);
    EXPECT_EQ(platform::screen_cell(6, 8).attr, ATTR_FRAME);
    platform::script_keys("q\r");
  });
  EXPECT_EQ(run_program(), 0);
}

TEST_F(startup, a_time_out_in_the_version_query_of_a_redraw_is_reported_and_the_next_turn_redraws) {
  wire_module();
  // Two steps share this by reference. That works because run_program() runs them before the test
  // body returns.
  std::uint32_t silent_since = 0;
  at_key_wait([] { platform::script_keys({&ESC, 1}); });
  at_key_wait([] { platform::script_extended(platform::SCAN_F1); });
  at_key_wait([&] {
    // The module is silenced while the help is still up, so the first query to go unanswered is
    // the version query of the redraw that Esc brings on.
    module->fault_settings().silent_after = 0;
    silent_since = platform::millis();
    platform::script_keys({&ESC, 1});
  });
  at_key_wait([&] {
    EXPECT_TRUE(has_text(23, "Erreur de communication")) << row(23);
    // The error frame itself waits for a key, which is what runs this step; by then the 5000 ms
    // receive limit must have run out.
    EXPECT_GT(platform::millis() - silent_since, 5000u);
    // The module has to answer again before the key lets the program go on, or the next redraw
    // would time out as well.
    module->fault_settings().silent_after.reset();
    platform::script_keys("7");
  });
  // The turn goes on to its key wait with the error frame still shown.
  at_key_wait([] {
    EXPECT_TRUE(has_text(23, "Erreur de communication")) << row(23);
    EXPECT_TRUE(has_text(4, "VIDE"));
    platform::script_keys("7");
  });
  at_key_wait([this] {
    EXPECT_FALSE(has_text(23, "Erreur")) << row(23);
    EXPECT_TRUE(has_text(2, "version programmateur : 3.00 ")) << row(2);
    // The three are the first main screen, the query that timed out and the redraw that succeeded:
    // the silenced module still logs what it is sent.
    EXPECT_EQ(count(commands(), "V"), 3);
    EXPECT_EQ(platform::screen_cell(6, 8).attr, ATTR_SELECTED);
    platform::script_keys("Q\r");
  });
  EXPECT_EQ(run_program(), 0);
}

TEST_F(startup, a_device_entry_is_bracketed_by_configuration_activation_and_deactivation) {
  struct row {
    const char* version;
    std::vector<std::string> activation;
    const char* deactivation;
  };
  // The two versions lie on either side of 3.00. From 3.00 on the digits are sent as text; below
  // it a binary byte follows the J, which the log writes as "#2" or "#0".
  const row rows[] = {{"3.00", {"J1", "J2"}, "J0"}, {"2.99", {"J#2"}, "J#0"}};
  for (const row& r : rows) {
    // Each version needs a fresh program and folder, so SetUp and TearDown run again inside the
    // test, in addition to the calls the framework makes.
    SetUp();
    wire_module(std::string("pace=fast,version=") + r.version);
    std::size_t start_length = 0;
    at_key_wait([] { platform::script_keys({&ESC, 1}); });
    at_key_wait([&] {
      // Remembers where the log stood before the entry was started, so that discovery and start-up
      // traffic stay out of the comparison.
      start_length = module->full_log().size();
      platform::script_keys("g\r");
    });
    at_key_wait([&] {
      std::vector<std::string> log(module->full_log().begin() + start_length, module->full_log().end());
      std::vector<std::string> opening = configuration_log();
      opening.insert(opening.end(), r.activation.begin(), r.activation.end());
      // There must be at least one command between the opening and the deactivation. This also
      // keeps the range copied below within the log. On failure the ASSERT leaves only this step,
      // so no keys are queued and the run then fails for want of a step.
      ASSERT_GT(log.size(), opening.size() + 1) << r.version;
      EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + opening.size()), opening) << r.version;
      EXPECT_EQ(log.back(), r.deactivation) << r.version;
      EXPECT_EQ(count(log, "Zb"), 1) << r.version << ": the blank test ran inside the bracket";
      platform::script_keys("Q\r");
    });
    EXPECT_EQ(run_program(), 0) << r.version;
    TearDown();
  }
}

TEST_F(startup, without_a_module_the_program_says_so_waits_for_a_key_and_ends_with_code_1) {
  // The statement runs in a child process, which must end by itself with code 1. The 4000 ms are
  // two ports at 2000 ms each: a 1000 ms pause after the first "Hr", then up to 1000 ms for the
  // reply to the second.
  EXPECT_EXIT(
      {
        at_key_wait([] {
          // The parent cannot see the child's screen or clock, so the step prints them to stderr,
          // where the pattern is matched.
          std::fprintf(stderr, "[%s|%s|%s|%s] at %u ms\n", row(1).c_str(), row(2).c_str(), row(3).c_str(),
                       row(4).c_str(), platform::millis());
          platform::script_keys("x");
        });
        run_program();
      },
      ::testing::ExitedWithCode(1),
      "\\[Recherche port COM :\\|COM2: en cours\\|MODULE ORMEK SYS INTROUVABLE\\|"
      "VERIFIEZ VOS CABLES ET/OU SON ALIMENTATION\\] at 4000 ms");
}

}  // namespace
}  // namespace integration
