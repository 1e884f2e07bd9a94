// The function menu: arrow movement, hot keys, greying and what Enter runs.
#include <set>
#include <string>

#include "console/function_menu.h"
#include "device/run_operation.h"
#include "console_fixture.h"
#include "platform/keyboard.h"

namespace console_test {
namespace {

// Drives the function menu with scripted keys and checks where the selection lands and how the
// entries are coloured. draw_for puts a chosen buffer kind and cursor on a fresh screen, press and
// press_extended send a key through the same dispatch_key, and entry_attr reads the outcome back
// from the screen cells. In these checks 0x9E marks the selected entry, 0x1F an available one and
// 0x18 a greyed one. The last test leaves the menu aside and compares the bytes the module
// receives before, during and after a device operation.
struct place {
  int column, row;
};
// Slot 0 is a filler, so an entry number indexes the table directly: 1 to 11 stand in the left
// column, 12 to 22 in the right one.
const place PLACES[23] = {{0, 0},   {6, 8},   {6, 9},   {6, 10},  {6, 11},  {6, 12},  {6, 13},  {6, 14},
                          {6, 15},  {6, 16},  {6, 17},  {6, 19},  {46, 8},  {46, 9},  {46, 10}, {46, 11},
                          {46, 12}, {46, 13}, {46, 14}, {46, 15}, {46, 16}, {46, 19}, {46, 21}};

// Reads the first cell of the label and lets its colour stand for the whole entry.
std::uint8_t entry_attr(int n) { return attr_at(PLACES[n].column, PLACES[n].row); }

// Used in failure messages. A kind that is neither MACH nor EPROM prints as "empty", so the
// unknown kind 5 in the refresh table does too.
const char* kind_name(std::int16_t kind) {
  return kind == BUFFER_MACH ? "mach" : kind == BUFFER_EPROM ? "eprom" : "empty";
}

class function_menu_test : public console_fixture {
 protected:
  // The main screen for a kind, with the given entry selected.
  void draw_for(std::int16_t kind, std::int16_t cursor) {
    platform::reset_console();
    the_program().buffer_kind = kind;
    loop.menu_cursor = cursor;
    draw_main_screen(loop);
    // Records the kind just drawn, so that a test can then change buffer_kind alone and leave the
    // menu out of step with it.
    the_program().shown_kind = the_program().buffer_kind;
  }
  // The key, then what the entry it runs will read.
  void press(int key, const std::string& following = "") {
    // Everything is queued before the dispatch, because the entry runs inside dispatch_key and
    // takes its input from the same keyboard. With '\r' and "DEMO.BIN\r", the first read_key takes
    // the Enter and the entry reads the name.
    platform::script_keys(std::string(1, static_cast<char>(key)) + following);
    dispatch_key(loop, platform::read_key());
  }
  void press_extended(std::uint8_t scan) {
    platform::script_extended(scan);
    dispatch_key(loop, platform::read_key());
  }
  // The base class must wire the scripted module before the link is opened on it, and
  // draw_main_screen queries the module's version over that link.
  void SetUp() override {
    console_fixture::SetUp();
    open_link();
  }
};

// Each row presses one arrow from a drawn menu. With an empty buffer, Down from 15 passes the
// greyed 16, 17 and 18 and stops at 19; Up from 1 wraps to 22.
TEST_F(function_menu_test, arrows_wrap_and_skip_unavailable_entries) {
  struct row {
    std::int16_t kind, from;
    std::uint8_t scan;
    std::int16_t to;
  };
  const std::uint8_t UP = platform::SCAN_UP, DOWN = platform::SCAN_DOWN;
  const row rows[] = {
      {BUFFER_EMPTY, 1, UP, 22},   {BUFFER_EMPTY, 22, DOWN, 1},  {BUFFER_EMPTY, 20, DOWN, 22},
      {BUFFER_EMPTY, 22, UP, 20},  {BUFFER_EMPTY, 12, UP, 10},   {BUFFER_EMPTY, 10, DOWN, 12},
      {BUFFER_EMPTY, 4, DOWN, 7},  {BUFFER_EMPTY, 7, UP, 4},     {BUFFER_EMPTY, 15, DOWN, 19},
      {BUFFER_MACH, 15, DOWN, 19}, {BUFFER_MACH, 19, UP, 15},    {BUFFER_MACH, 4, DOWN, 5},
      {BUFFER_MACH, 10, DOWN, 11}, {BUFFER_MACH, 20, DOWN, 21},  {BUFFER_EPROM, 4, DOWN, 7},
      {BUFFER_EPROM, 10, DOWN, 12}, {BUFFER_EPROM, 15, DOWN, 16}, {BUFFER_EPROM, 19, UP, 18},
      {BUFFER_EPROM, 12, UP, 10},  {BUFFER_EPROM, 1, UP, 22},    {BUFFER_MACH, 22, DOWN, 1},
  };
  for (const row& r : rows) {
    draw_for(r.kind, r.from);
    press_extended(r.scan);
    const std::string name = std::string(kind_name(r.kind)) + " " + std::to_string(r.from) +
                             (r.scan == UP ? " up" : " down");
    EXPECT_EQ(loop.menu_cursor, r.to) << name;
    EXPECT_EQ(entry_attr(r.to), 0x9E) << name;
    // The entry left behind must return to the plain colour. This holds for the whole table
    // because each starting entry is available for its kind.
    EXPECT_EQ(entry_attr(r.from), 0x1F) << name;
  }
}

TEST_F(function_menu_test, hot_keys_select_by_kind_in_either_case) {
  // Letter, entry, and the only kind it selects in (-1: any kind).
  struct hot { char letter; std::int16_t entry; std::int16_t only; };
  // S has no kind restriction, so it selects entry 21 even with an empty buffer, where the arrows
  // pass over that entry (20 Down gives 22).
  const hot hots[] = {
      {'A', 18, BUFFER_EPROM}, {'B', 15, -1}, {'D', 14, -1}, {'E', 2, -1},          {'G', 4, -1},
      {'J', 1, -1},            {'L', 12, -1}, {'M', 8, BUFFER_MACH}, {'P', 7, -1}, {'Q', 22, -1},
      {'R', 3, -1},            {'S', 21, -1}, {'T', 11, BUFFER_MACH}, {'V', 6, BUFFER_MACH},
      {'X', 13, -1},           {'Y', 16, BUFFER_EPROM}, {'Z', 5, BUFFER_MACH},
  };
  for (std::int16_t kind : {BUFFER_EMPTY, BUFFER_MACH, BUFFER_EPROM}) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      // Entry 9 has no letter, so starting there makes an ignored key recognisable: the selection
      // is still 9 afterwards.
      std::int16_t expected = 9;
      for (const hot& h : hots)
        if (h.letter == letter && (h.only == -1 || h.only == kind)) expected = h.entry;
      for (char key : {letter, static_cast<char>(letter - 'A' + 'a')}) {
        draw_for(kind, 9);
        press(key);
        const std::string name = std::string(kind_name(kind)) + " '" + key + "'";
        EXPECT_EQ(loop.menu_cursor, expected) << name;
        EXPECT_EQ(entry_attr(expected), 0x9E) << name;
        // When the key is ignored, entry 9 is still the highlighted one and must not be checked
        // for the plain colour.
        if (expected != 9) {
          EXPECT_EQ(entry_attr(9), 0x1F) << name;
        }
        EXPECT_TRUE(loop.keep_running) << name << ": a letter never runs its entry";
        EXPECT_EQ(the_program().buffer_kind, kind) << name;
      }
    }
  }
}

TEST_F(function_menu_test, keys_without_entry_change_nothing) {
  draw_for(BUFFER_EPROM, 13);
  // Taken after the drawing, so that an unchanged number at the end means that none of the keys
  // drew anything, not just that the selection stayed.
  const std::uint64_t before = platform::screen_generation();
  for (int key : {27, 8, int{'0'}, int{'9'}, int{'C'}, int{'k'}, int{'w'}, int{' '}, 9}) press(key);
  for (std::uint8_t scan : {platform::SCAN_LEFT, platform::SCAN_RIGHT, platform::SCAN_F2, platform::SCAN_PAGE_DOWN})
    press_extended(scan);
  EXPECT_EQ(platform::screen_generation(), before);
  EXPECT_EQ(loop.menu_cursor, 13);
  EXPECT_FALSE(loop.redraw_pending);
}

TEST_F(function_menu_test, refresh_redraws_the_entries_whose_availability_changed) {
  struct row {
    std::int16_t before, now;
    std::set<int> greyed;
    const char* footer;  // description of the entry drawn last; nullptr: nothing drawn
  };
  // The footer tells which entry was drawn last: 21 on a change to empty, 18 to EPROM, 11 to MACH.
  // From empty to MACH, entry 21 brightens as well, yet 11 comes last, so the drawing order is not
  // simply by number. An unknown kind such as 5 leaves the menu as it was.
  const row rows[] = {
      {BUFFER_EPROM, BUFFER_EMPTY, {5, 6, 8, 11, 16, 17, 18, 21}, "SAUVEGARDE DU BUFFER SUR LE PC"},
      {BUFFER_MACH, BUFFER_EMPTY, {5, 6, 8, 11, 16, 17, 18, 21}, "SAUVEGARDE DU BUFFER SUR LE PC"},
      {BUFFER_EMPTY, BUFFER_EPROM, {5, 6, 8, 11}, "BLANK + WRITE + VERIFY"},
      {BUFFER_MACH, BUFFER_EPROM, {5, 6, 8, 11}, "BLANK + WRITE + VERIFY"},
      {BUFFER_EMPTY, BUFFER_MACH, {16, 17, 18}, "CONVERSION DU BUFFER JEDEC EN BUFFER EPROM"},
      {BUFFER_EPROM, BUFFER_MACH, {16, 17, 18}, "CONVERSION DU BUFFER JEDEC EN BUFFER EPROM"},
      {BUFFER_MACH, BUFFER_MACH, {16, 17, 18}, nullptr},
      {BUFFER_EMPTY, 5, {5, 6, 8, 11, 16, 17, 18, 21}, nullptr},
  };
  for (const row& r : rows) {
    // Selection on an entry that changes: it loses its highlight.
    draw_for(r.before, r.before == BUFFER_EPROM ? 16 : 3);
    // Blanking the footer first means that a description found there later was written by
    // refresh_availability. The generation is read after this step so that the blanking itself is
    // not counted.
    footer_text("");
    const std::uint64_t generation = platform::screen_generation();
    the_program().buffer_kind = r.now;
    refresh_availability();
    const std::string name = std::string(kind_name(r.before)) + " -> " + kind_name(r.now);
    // These eight entries depend on the kind: 5, 6, 8 and 11 need a MACH buffer, 16, 17 and 18 an
    // EPROM buffer, and 21 a buffer that is not empty.
    for (int n : {5, 6, 8, 11, 16, 17, 18, 21}) {
      const bool selected_untouched = n == loop.menu_cursor && r.footer == nullptr;
      const std::uint8_t want = selected_untouched ? 0x9E : r.greyed.count(n) ? 0x18 : 0x1F;
      EXPECT_EQ(entry_attr(n), want) << name << ", entry " << n;
    }
    if (r.footer) {
      EXPECT_NE(cells_text(25, 8, 77).find(r.footer), std::string::npos) << name;
    } else {
      EXPECT_EQ(platform::screen_generation(), generation) << name << ": nothing drawn";
    }
  }
}

TEST_F(function_menu_test, loading_an_image_brightens_its_entries_and_keeps_the_selection) {
  write_file("DEMO.BIN", std::string(100, '\x01'));
  draw_for(BUFFER_EMPTY, 1);
  press('L');
  // Enter runs the selected load entry, which reads the file name and its closing Enter from the
  // queue.
  press('\r', "DEMO.BIN\r");
  EXPECT_EQ(the_program().buffer_kind, BUFFER_EPROM);
  for (int n : {16, 17, 18, 21}) EXPECT_EQ(entry_attr(n), 0x1F) << "entry " << n;
  for (int n : {5, 6, 8, 11}) EXPECT_EQ(entry_attr(n), 0x18) << "entry " << n;
  // Entry 12 is available for each kind, so the change of kind gives no reason to move the
  // selection.
  EXPECT_EQ(loop.menu_cursor, 12);
  EXPECT_EQ(entry_attr(12), 0x9E);
}

TEST_F(function_menu_test, conversion_greys_mach_entries_and_selects_auto_eprom) {
  draw_for(BUFFER_EPROM, 1);
  press('t');
  EXPECT_EQ(loop.menu_cursor, 1) << "T needs a MACH buffer";

  draw_for(BUFFER_MACH, 1);
  press('t');
  EXPECT_EQ(loop.menu_cursor, 11);
  // The N is read by the conversion itself. Its success turns the buffer into an EPROM one, which
  // greys entry 11 under the cursor, so the selection has to move and goes to 18.
  press('\r', "N");
  EXPECT_EQ(the_program().buffer_kind, BUFFER_EPROM);
  EXPECT_EQ(loop.menu_cursor, 18);
  EXPECT_EQ(entry_attr(18), 0x9E);
  for (int n : {5, 6, 8, 11}) EXPECT_EQ(entry_attr(n), 0x18) << "entry " << n;
  // Entry 18 is left out here because it carries the highlight.
  for (int n : {16, 17}) EXPECT_EQ(entry_attr(n), 0x1F) << "entry " << n;
  EXPECT_NE(cells_text(25, 8, 77).find("BLANK + WRITE + VERIFY"), std::string::npos);
}

TEST_F(function_menu_test, save_with_empty_buffer_says_so_and_quit_ends_the_loop) {
  draw_for(BUFFER_EMPTY, 1);
  press('S');
  EXPECT_EQ(loop.menu_cursor, 21);
  // The space is there for the entry to read after its message, so that the dispatch can return.
  press('\r', " ");
  EXPECT_EQ(cells_text(23, 2, 20), "RIEN DANS LE BUFFER");
  EXPECT_TRUE(loop.keep_running);

  press('q');
  EXPECT_EQ(loop.menu_cursor, 22);
  EXPECT_TRUE(loop.keep_running) << "Q only selects";
  press('\r');
  EXPECT_FALSE(loop.keep_running);
}

// What the module had received when the operation ran.
std::string seen_by_operation;
// recording_operation takes no arguments, so it reaches the module through this pointer, which
// must be set before the operation is run.
scripted_line* operation_module = nullptr;
// Snapshots the bytes sent so far, which separates what precedes the operation from what follows
// it. Returning a failure also shows that the deactivation is sent when the operation does not
// succeed.
op_result recording_operation() {
  seen_by_operation = operation_module->sent_text();
  return OP_DEVICE_FAILED;
}

TEST_F(function_menu_test, device_operation_is_bracketed_by_configuration_and_activation) {
  std::string configuration;
  for (const char* text : CONFIG_TEXTS) configuration += text;
  struct row {
    const char* name;
    std::int32_t version_code;
    std::string activation, deactivation;
  };
  // The two codes sit on either side of the change of protocol: 768 is 3 * 256 + 0, and 767 is one
  // below it. The older form sends a raw byte after J, and the explicit length 2 keeps the NUL of
  // "J\0" in the string.
  const row rows[] = {
      {"version 3.00", 768, "J1J2", "J0"},
      {"version 2.99", 767, std::string("J\x02", 2), std::string("J\0", 2)},
  };
  for (const row& r : rows) {
    // Drops the bytes of opening the link and of the previous row, so that the comparison covers
    // one operation alone.
    module->clear_sent();
    the_program().module_version_code = r.version_code;
    operation_module = module;
    run_device_operation(recording_operation);
    EXPECT_EQ(seen_by_operation, configuration + r.activation) << r.name;
    EXPECT_EQ(module->sent_text(), configuration + r.activation + r.deactivation) << r.name;
  }
}

}  // namespace
}  // namespace console_test
