// Drawing, availability, selection and running of the menu entries.
#include "console/function_menu.h"

#include <cctype>

#include "buffer/prog_buffer.h"
#include "console/main_loop.h"
#include "console/menu_entries.h"
#include "device/run_operation.h"
#include "screen/screen_kit.h"

namespace {

// "A: AUTO EPROM", selected once a conversion has made an EPROM image.
constexpr std::int16_t AUTO_EPROM_ENTRY = 18;

bool in_menu(std::int16_t n) { return n >= 1 && n <= MENU_SIZE; }

// Entries are numbered from 1 and the table from 0. The number is not checked here, so callers
// test it with in_menu first or take it from a bounded loop.
const menu_entry& entry(std::int16_t n) { return menu_entries[n - 1]; }

// The entries whose availability changes between two buffer kinds, in
// drawing order; 0 ends a list.
struct availability_change {
  // The kind the screen was last drawn for and the kind the buffer has now. Each list has room for
  // five entries and the 0 that stops the drawing loop.
  std::int16_t before;
  std::int16_t now;
  std::int16_t greyed[6];
  std::int16_t restored[6];
};

// One row for each change between two different kinds. Entry 21 needs only some content, so it
// appears when the buffer becomes empty or stops being so, but not between EPROM and MACH.
constexpr availability_change AVAILABILITY_CHANGES[] = {
    {BUFFER_EPROM, BUFFER_EMPTY, {16, 17, 18, 21, 0}, {0}},
    {BUFFER_MACH, BUFFER_EMPTY, {5, 6, 8, 11, 21, 0}, {0}},
    {BUFFER_EMPTY, BUFFER_EPROM, {0}, {21, 16, 17, 18, 0}},
    {BUFFER_MACH, BUFFER_EPROM, {5, 6, 8, 11, 0}, {16, 17, 18, 0}},
    {BUFFER_EMPTY, BUFFER_MACH, {0}, {21, 5, 6, 8, 11, 0}},
    {BUFFER_EPROM, BUFFER_MACH, {16, 17, 18, 0}, {5, 6, 8, 11, 0}},
};

}  // namespace

// Drawing an entry also sets the footer to its text, so where several are drawn in a row, the last
// one decides the footer.
void draw_menu_entry(std::int16_t n, std::int16_t state) {
  if (!in_menu(n)) return;
  const menu_entry& e = entry(n);
  footer_text(e.footer);
  menu_attr(state);
  print_at(e.column, e.row, e.label);
}

bool entry_available(std::int16_t n) {
  if (!in_menu(n)) return false;
  switch (entry(n).available) {
    case NEEDS_MACH: return the_program().buffer_kind == BUFFER_MACH;
    case NEEDS_EPROM: return the_program().buffer_kind == BUFFER_EPROM;
    case NEEDS_CONTENT: return the_program().buffer_kind == BUFFER_MACH || the_program().buffer_kind == BUFFER_EPROM;
    case ALWAYS: break;
  }
  return true;
}

// Equal kinds match no row, and then nothing is drawn. shown_kind is read but not updated here, so
// until it is brought level with buffer_kind, another call draws the same entries again.
void refresh_availability() {
  for (const availability_change& change : AVAILABILITY_CHANGES) {
    if (change.before != the_program().shown_kind || change.now != the_program().buffer_kind) continue;
    for (const std::int16_t* n = change.greyed; *n; ++n) draw_menu_entry(*n, MENU_UNAVAILABLE);
    for (const std::int16_t* n = change.restored; *n; ++n) draw_menu_entry(*n, MENU_NORMAL);
    return;
  }
}

void move_selection(main_loop_state& loop, menu_direction direction) {
  std::int16_t& cursor = loop.menu_cursor;
  draw_menu_entry(cursor, MENU_NORMAL);
  // Entries 1-4, 7, 9, 10, 12-15, 19, 20 and 22 are always available, so
  // this ends within four steps.
  do {
    // The ends wrap round: down from 22 goes to 1, and up from 1 goes to 22.
    if (direction == MENU_UP)
      cursor = cursor - 1 < 1 ? MENU_SIZE : cursor - 1;
    else
      cursor = cursor + 1 > MENU_SIZE ? 1 : cursor + 1;
  } while (!entry_available(cursor));
  draw_menu_entry(cursor, MENU_SELECTED);
}

std::int16_t hot_key_entry(int letter) {
  // The cast matters because toupper is undefined for negative values other than EOF, which a
  // signed char above 7F would give.
  const int upper = std::toupper(static_cast<unsigned char>(letter));
  if (upper < 'A' || upper > 'Z') return 0;
  for (std::int16_t n = 1; n <= MENU_SIZE; ++n) {
    const menu_entry& e = entry(n);
    if (e.hot_key != upper) continue;
    // The first entry with the letter decides: if it belongs to another buffer kind the answer is
    // 0, and later entries are not tried.
    return e.hot_key_kind == ANY_KIND || e.hot_key_kind == the_program().buffer_kind ? n : 0;
  }
  return 0;
}

void select_hot_key(main_loop_state& loop, int letter) {
  const std::int16_t n = hot_key_entry(letter);
  if (n) select_entry(loop, n);
}

// The old entry is drawn before the new one, so the footer ends up as that of the new selection.
// Availability is not tested here.
void select_entry(main_loop_state& loop, std::int16_t n) {
  draw_menu_entry(loop.menu_cursor, MENU_NORMAL);
  loop.menu_cursor = n;
  draw_menu_entry(loop.menu_cursor, MENU_SELECTED);
}

void run_selected_entry(main_loop_state& loop) {
  if (!in_menu(loop.menu_cursor)) return;
  const menu_entry& e = entry(loop.menu_cursor);
  switch (e.action) {
    case FILE_ACTION:
      e.file_operation();
      break;
    case DEVICE_ACTION:
      run_device_operation(e.device_operation);
      break;
    case CONVERT_ACTION:
      e.file_operation();
      // The refresh must come before the selection is drawn: going from MACH to EPROM it redraws
      // entry 18 in the normal colour, which would wipe out the highlight.
      refresh_availability();
      // The converted image is ready for the automatic EPROM run.
      loop.menu_cursor = AUTO_EPROM_ENTRY;
      draw_menu_entry(AUTO_EPROM_ENTRY, MENU_SELECTED);
      return;
    case QUIT_ACTION:
      // Only the flag is lowered; the return skips the refresh, and ending is left to whoever
      // reads the flag.
      loop.keep_running = false;
      return;
  }
  if (e.refresh_after) refresh_availability();
}
