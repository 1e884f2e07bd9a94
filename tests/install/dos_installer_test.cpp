/*
 * Runs the DOS installer on scripted keys and checks the screens it draws, the state it keeps and
 * the files it leaves on drive C. run() queues the first keys, hands over a list of answers and
 * calls dos_installer_main, which returns once the exit question is confirmed. Whenever the
 * program waits with no key left, the screen is kept in screens and the next answer is typed, so
 * screens.at(i) is what stood there just before answer i. Tests that loop over rows call fresh()
 * before each run, because the installer state, screen and keyboard are shared.
 */
#include <cstring>

#include "install/dos/dos_installer.h"
#include "install_fixture.h"
#include "screen/screen_kit.h"
#include "tests/support/screen_reset.h"

namespace {

const std::string ESC = "\x1b";
const std::string LEAVE = ESC + "\r";  // the exit question, answered Ok
const std::string UP = extended(platform::SCAN_UP);
const std::string DOWN = extended(platform::SCAN_DOWN);

class dos_installer_test : public install_fixture {
 protected:
  void SetUp() override {
    install_fixture::SetUp();
    fresh();
  }

  // A fresh program, screen and keyboard for the next row of a table.
  static void fresh() {
    reset_program();
    test_support::reset_screen_and_keys();
  }

  // Runs the installer on the keys, then on the answers given at each wait.
  int run(const std::string& keys, std::vector<std::string> answers) {
    platform::script_keys(keys);
    answer_with(std::move(answers));
    return dos_installer_main();
  }

  static bool shows_install_screen(const screen_shot& screen) {
    // The title alone is not enough, since it lies on row 2, above the windows. 0xC9 is the top
    // left corner of a double frame, which the exit question puts at column 28, row 10.
    return screen.text(19, 2, 43) == "Installation du programmateur ORMEK SYS QX3" && screen.at(28, 10).ch != 0xC9;
  }
};

struct placed_text {
  int x, y;
  std::string text;
  int attr;
};

// Columns and rows count from 1. A text of spaces checks that an area is blank and has the given
// attribute.
void expect_placed(const screen_shot& screen, const placed_text& item) {
  EXPECT_EQ(screen.text(item.x, item.y, static_cast<int>(item.text.size())), item.text)
      << "at (" << item.x << ", " << item.y << ")";
  // The attribute is compared cell by cell, so a field coloured only in part fails at the exact
  // column.
  for (int i = 0; i < static_cast<int>(item.text.size()); ++i)
    EXPECT_EQ(screen.attr(item.x + i, item.y), item.attr) << "attribute at (" << item.x + i << ", " << item.y << ")";
}

TEST_F(dos_installer_test, screen_at_start_and_after_leaving) {
  EXPECT_EQ(run("", {LEAVE}), 0);
  // The corners place the outer frame on columns 2 to 79 and rows 2 to 24: the text at column 77
  // ends with its corner at 79. The two single spaces, one outside the frame and one inside, check
  // the background.
  const placed_text items[] = {
      {2, 2, "\xC9\xCD\xCD", ATTR_FRAME},
      {77, 2, "\xCD\xCD\xBB", ATTR_FRAME},
      {2, 23, "\xBA", ATTR_FRAME},
      {79, 23, "\xBA", ATTR_FRAME},
      {2, 24, "\xC8\xCD", ATTR_FRAME},
      {78, 24, "\xCD\xBC", ATTR_FRAME},
      {19, 2, "Installation du programmateur ORMEK SYS QX3", ATTR_TITLE},
      {1, 25, "F3 pour annuler l'installation", ATTR_TITLE},
      {5, 5, "Bienvenue dans le programme d'installation du ORMEK SYS QX3", ATTR_TITLE},
      {5, 8, "DISQUE D'INSTALLATION: ", ATTR_TITLE},
      {5, 10, "REPERTOIRE D'INSTALLATION: ", ATTR_TITLE},
      {29, 8, "C", ATTR_FIELD_FOCUS},
      {33, 10, "\\ORMEK", ATTR_FRAME},
      {5, 15, "LANCE L'INSTALLATION", ATTR_FRAME},
      {80, 1, " ", ATTR_FRAME},
      {40, 20, " ", ATTR_FRAME},
  };
  for (const placed_text& item : items) expect_placed(screens.at(0), item);
  // Leaving clears the screen in white on black.
  screen_shot after;
  // The screen is taken after dos_installer_main has returned, and every row is compared over its
  // full width.
  for (int y = 1; y <= platform::SCREEN_ROWS; ++y)
    expect_placed(after, {1, y, std::string(platform::SCREEN_COLUMNS, ' '), 0x0F});
}

TEST_F(dos_installer_test, key_table) {
  // The state expected once the keys are used up. Fields are numbered 1 for the drive, 2 for the
  // directory and 3 for the start button.
  struct row {
    const char* name;
    std::string keys;
    char drive;
    std::string path;
    int field;
    int bells;
  };
  // The default path \ORMEK has 6 characters. Eight Backspaces therefore empty it and hit the
  // empty field twice, 58 more letters fill it to exactly 64, and 60 letters leave two refused,
  // which gives two bells.
  const row rows[] = {
      {"a letter sets the drive in upper case", "a", 'A', "\\ORMEK", 1, 0},
      {"a digit does not set the drive", "5", 'C', "\\ORMEK", 1, 0},
      {"Enter moves from the drive to the directory", "\r", 'C', "\\ORMEK", 2, 0},
      {"Enter moves from the directory to the button", "\r\r", 'C', "\\ORMEK", 3, 0},
      {"down arrow moves forward", DOWN, 'C', "\\ORMEK", 2, 0},
      {"down arrow wraps from the button to the drive", DOWN + DOWN + DOWN, 'C', "\\ORMEK", 1, 0},
      {"up arrow wraps from the drive to the button", UP, 'C', "\\ORMEK", 3, 0},
      {"other extended keys are ignored", extended(platform::SCAN_F5) + extended(platform::SCAN_RIGHT), 'C',
       "\\ORMEK", 1, 0},
      {"letters are appended in upper case", "\rsub", 'C', "\\ORMEKSUB", 2, 0},
      {"digits and backslash are appended", "\r\\1", 'C', "\\ORMEK\\1", 2, 0},
      {"a letter in the directory leaves the drive", "\rd", 'C', "\\ORMEKD", 2, 0},
      {"full stop and hyphen are refused", "\r.-", 'C', "\\ORMEK", 2, 0},
      {"Backspace removes the last character", "\r\b", 'C', "\\ORME", 2, 0},
      {"Backspace on an empty directory does nothing", "\r" + std::string(8, '\b'), 'C', "", 2, 0},
      {"the directory takes 64 characters", "\r" + std::string(58, 'x'), 'C', "\\ORMEK" + std::string(58, 'X'), 2,
       0},
      {"a 65th character is refused with the bell", "\r" + std::string(60, 'x'), 'C',
       "\\ORMEK" + std::string(58, 'X'), 2, 2},
  };
  for (const row& r : rows) {
    fresh();
    // LEAVE is typed only after the keys of the row. The state is read after the program has
    // ended, so the exit question must leave the drive, path and field as they were.
    EXPECT_EQ(run(r.keys, {LEAVE}), 0) << r.name;
    EXPECT_EQ(the_installer().dos.target_drive, r.drive) << r.name;
    EXPECT_EQ(std::string(the_installer().dos.target_path), r.path) << r.name;
    EXPECT_EQ(the_installer().dos.current_field, r.field) << r.name;
    EXPECT_EQ(platform::bell_count(), r.bells) << r.name;
    const screen_shot& screen = screens.at(0);
    EXPECT_EQ(screen.text(29, 8, 1), std::string(1, r.drive)) << r.name;
    // A path of 64 characters starting at column 33 would pass column 80, so only short ones are
    // compared on screen. The two blanks after the path show that Backspace also wipes the cell:
    // "\ORME" must not be followed by the old K.
    if (r.path.size() < 40) {
      EXPECT_EQ(screen.text(33, 10, static_cast<int>(r.path.size()) + 2), r.path + "  ") << r.name;
    }
    // The first cell of each field, at index field - 1. An emptied directory still shows the focus
    // in its first cell.
    const int field_places[][2] = {{29, 8}, {33, 10}, {5, 15}};
    // Going through all three fields proves that the focus colour is on the current one and has
    // been taken off the others.
    for (int f = 1; f <= 3; ++f)
      EXPECT_EQ(screen.attr(field_places[f - 1][0], field_places[f - 1][1]),
                f == r.field ? ATTR_FIELD_FOCUS : ATTR_FRAME)
          << r.name << ", field " << f;
  }
}

TEST_F(dos_installer_test, exit_question_geometry_and_buttons) {
  const std::string left_right = extended(platform::SCAN_LEFT) + extended(platform::SCAN_RIGHT);
  // ESC opens the question and gives screen 0. TAB leads to screen 1 and the two arrows to screen
  // 2; Enter, now on Annule, goes back to the installer on screen 3, where LEAVE ends the run.
  EXPECT_EQ(run(ESC, {"\t", left_right, "\r", LEAVE}), 0);
  const screen_shot& question = screens.at(0);
  // The window covers columns 28 to 52 and rows 10 to 14. The title has 19 characters from column
  // 31 to 49, so the closing piece starts at 50. The 25 blanks on row 15 are the window's full
  // width: nothing is drawn below the frame.
  const placed_text items[] = {
      {28, 10, "\xC9\xCD\xCD", ATTR_FRAME},
      {31, 10, "Sortie du programme", ATTR_TITLE},
      {50, 10, "\xCD\xCD\xBB", ATTR_FRAME},
      {28, 11, "\xBA", ATTR_FRAME},
      {52, 13, "\xBA", ATTR_FRAME},
      {28, 14, "\xC8", ATTR_FRAME},
      {52, 14, "\xBC", ATTR_FRAME},
      {33, 12, "Ok", ATTR_BUTTON_FOCUS},
      {45, 12, "Annule", ATTR_BUTTON},
      {28, 15, std::string(25, ' '), ATTR_FRAME},
  };
  for (const placed_text& item : items) expect_placed(question, item);
  // TAB moves the focus; the left and right arrows do not.
  for (const screen_shot& moved : {screens.at(1), screens.at(2)}) {
    expect_placed(moved, {33, 12, "Ok", ATTR_BUTTON});
    expect_placed(moved, {45, 12, "Annule", ATTR_BUTTON_FOCUS});
  }
  EXPECT_TRUE(shows_install_screen(screens.at(3)));
}

TEST_F(dos_installer_test, exit_question_answers) {
  struct row {
    const char* name;
    std::string keys;
    bool leaves;
  };
  // There are two buttons and Ok has the focus first, so one arrow or TAB reaches Annule and two
  // arrows come back to Ok.
  const row rows[] = {
      {"ESC then Enter leaves", ESC + "\r", true},
      {"F3 then Enter leaves", extended(platform::SCAN_F3) + "\r", true},
      {"ESC twice returns", ESC + ESC, false},
      {"TAB then Enter returns", ESC + "\t\r", false},
      {"down arrow then Enter returns", ESC + DOWN + "\r", false},
      {"up arrow twice then Enter leaves", ESC + UP + UP + "\r", true},
  };
  for (const row& r : rows) {
    fresh();
    // A row that leaves never uses LEAVE, as the program has ended before it waits for a key.
    EXPECT_EQ(run(r.keys, {LEAVE}), 0) << r.name;
    // Leaving happens at once; returning shows the installer screen again.
    EXPECT_EQ(screens.empty(), r.leaves) << r.name;
    // In a row that leaves, screens is empty and at(0) would throw.
    if (!r.leaves) {
      EXPECT_TRUE(shows_install_screen(screens.at(0))) << r.name;
    }
  }
}

TEST_F(dos_installer_test, start_then_annule_installs_nothing) {
  // With a full package in place, an empty drive at the end can only come from the answer Annule.
  write_package();
  // Any key but the extended ones and ESC asks on the start button.
  for (const std::string key : {"\r", "x", "5", "\t", "\b", " "}) {
    fresh();
    // UP reaches the start button with one key by wrapping from the drive. The tested key then
    // opens the question, and TAB with Enter picks Annule. The key is printed as a number because
    // most of these are control characters.
    EXPECT_EQ(run(UP + key, {"\t\r", LEAVE}), 0) << int(key[0]);
    EXPECT_TRUE(screens.at(0).shows("LANCE L'INSTALLATION")) << int(key[0]);
    // This title has 20 characters against the 19 of the exit question, and its window starts one
    // column further left, at 27.
    EXPECT_EQ(screens.at(0).at(27, 10).ch, 0xC9) << int(key[0]);
    EXPECT_TRUE(shows_install_screen(screens.at(1))) << int(key[0]);
    EXPECT_EQ(the_installer().dos.current_field, FIELD_START) << int(key[0]);
    EXPECT_TRUE(names_in(drive_c).empty()) << int(key[0]);
  }
}

TEST_F(dos_installer_test, installation_asks_for_the_level_and_notices_success) {
  write_package();
  // The notice ignores every key but Enter; the screen then comes back.
  EXPECT_EQ(run(UP + "\r", {"\r", "\r", "x" + ESC + "\r", LEAVE}), 0);
  // Screen 0 is the start question, screen 1 the question about the directory, screen 2 the notice
  // and screen 3 the installer again.
  EXPECT_TRUE(screens.at(1).shows("Creation du repertoire :C:\\ORMEK"));
  const screen_shot& notice = screens.at(2);
  expect_placed(notice, {23, 10, "Installation Effectuee avec succes", ATTR_TITLE});
  expect_placed(notice, {38, 12, "Ok", ATTR_BUTTON_FOCUS});
  EXPECT_TRUE(shows_install_screen(screens.at(3)));
  EXPECT_EQ(read_file(drive_c / "ORMEK" / "ORMEKDOS.EXE"), "contents of ORMEKDOS.EXE");
  // The path is kept without its drive; the two are joined only for the installation, as C:\ORMEK
  // in the question shows.
  EXPECT_EQ(std::string(the_installer().dos.target_path), "\\ORMEK");
}

TEST_F(dos_installer_test, refused_level_shows_no_notice) {
  write_package();
  // Enter confirms the start and ESC refuses the directory. A refusal is not a failure, so the
  // next wait is already on the installer screen, with neither notice in between.
  EXPECT_EQ(run(UP + "\r", {"\r", ESC, LEAVE}), 0);
  EXPECT_TRUE(shows_install_screen(screens.at(2)));
  EXPECT_FALSE(screens.at(2).shows("Installation Effectuee avec succes"));
  EXPECT_FALSE(screens.at(2).shows("Installation interrompue"));
  EXPECT_TRUE(names_in(drive_c).empty());
}

TEST_F(dos_installer_test, failed_installation_is_noticed) {
  // No package file next to INSTALL: nothing could be installed.
  EXPECT_EQ(run(UP + "\r", {"\r", "\r", "\r", LEAVE}), 0);
  const screen_shot& notice = screens.at(2);
  expect_placed(notice, {28, 10, "Installation interrompue", ATTR_TITLE});
  EXPECT_FALSE(notice.shows("Effectuee"));
  EXPECT_TRUE(shows_install_screen(screens.at(3)));
}

TEST_F(dos_installer_test, empty_directory_installs_into_the_root_without_a_question) {
  write_package();
  // Enter moves to the directory, six Backspaces remove \ORMEK, Enter moves to the button and the
  // last Enter presses it. The root needs no creating, so the notice is screen 1 here, one earlier
  // than with a missing directory.
  EXPECT_EQ(run("\r" + std::string(6, '\b') + "\r\r", {"\r", "\r", LEAVE}), 0);
  EXPECT_TRUE(screens.at(1).shows("Installation Effectuee avec succes"));
  EXPECT_EQ(read_file(drive_c / "DEMO.JED"), "contents of DEMO.JED");
}

TEST_F(dos_installer_test, text_too_long_for_the_screen_keeps_its_end) {
  // 27 + 80 = 107 characters, too many for one row of the screen.
  std::string text = "Creation du repertoire :C:\\" + std::string(80, 'L');
  answer_with({"\r"});
  EXPECT_TRUE(ok_cancel_dialog(text.c_str()));
  // The widest window: columns 1 to 79 with the text's last 73 characters,
  // the level being created.
  const screen_shot& shown = screens.at(0);
  expect_placed(shown, {1, 10, "\xC9\xCD\xCD", ATTR_FRAME});
  // 107 - 73 = 34 characters are dropped from the front. The rest fills columns 4 to 76, with
  // three frame columns on either side: 73 + 6 = 79.
  expect_placed(shown, {4, 10, text.substr(text.size() - 73), ATTR_TITLE});
  expect_placed(shown, {79, 10, "\xBB", ATTR_FRAME});
  expect_placed(shown, {79, 14, "\xBC", ATTR_FRAME});
}

}  // namespace
