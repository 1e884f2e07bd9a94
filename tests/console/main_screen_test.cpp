// The main screen drawn whole, for each buffer kind, against a model of
// the layout built cell by cell.
#include <set>
#include <sstream>

#include "console/function_menu.h"
#include "console_fixture.h"

namespace console_test {
namespace {

// Compares the complete main screen, all 25 rows of 80 cells, with an independently built picture.
// screen_model starts as blanks in one colour and is painted by put and frame in the order in
// which later parts cover earlier ones. differences then checks character and attribute of each
// cell and returns an empty string when they agree. The main test repeats this for three buffer
// kinds and an unknown one, with a different cursor and module version along the way, and the last
// test looks at the background colour alone.
struct entry_place {
  int column, row;
  const char* label;
  const char* footer;
};

// Entry n is at index n - 1, as there is no filler in front.
const entry_place ENTRIES[22] = {
    {6, 8, "J: CHARGER BUFFER JEDEC", "CHARGEMENT DU BUFFER A PARTIR D'UN FICHIER JEDEC PC"},
    {6, 9, "E: EFFACEMENT MACH", "EFFACEMENT DU MACH"},
    {6, 10, "R: LECTURE MACH", "LECTURE DU MACH VERS LE BUFFER DU PC"},
    {6, 11, "G: TESTE VIRGINITE MACH", "TESTE LA VIRGINITE DU MACH"},
    {6, 12, "Z: PROGRAMMATION MACH", "PROGRAMMATION DU MACH A PARTIR DU BUFFER"},
    {6, 13, "V: VERIFICATION MACH", "VERIFICATION DU MACH A PARTIR DU PC"},
    {6, 14, "P: PROTECTION MACH", "ACTIVATION DE LA PROTECTION EN LECTURE DU MACH"},
    {6, 15, "M: AUTO MACH", "BLANK + ERASE + PROG + VERIFY + PROTECT"},
    {6, 16, "RECOPIE MACH", "RECOPIE SUR LE MACH A PARTIR DE L'EPROM SOURCE"},
    {6, 17, "VERIFICATION RECOPIE MACH", "VERIFICATION DE LA RECOPIE SUR LE MACH A PARTIR DE L'EPROM"},
    {6, 19, "T: CONVERSION JEDEC -> EPROM", "CONVERSION DU BUFFER JEDEC EN BUFFER EPROM"},
    {46, 8, "L: CHARGEMENT BUFFER EPROM", "CHARGEMENT DU BUFFER A PARTIR D'UN FICHIER EPROM PC"},
    {46, 9, "X: LECTURE EPROM SOURCE", "LECTURE DE L'EPROM SOURCE VERS LE BUFFER"},
    {46, 10, "D: LECTURE EPROM DESTINATION", "LECTURE DE L'EPROM DESTINATION VERS LE BUFFER"},
    {46, 11, "B: TESTE VIRGINITE EPROM", "TESTE LA VIRGINITE DE L'EPROM DESTINATION"},
    {46, 12, "Y: PROG. EPROM DST.", "PROGRAMMATION DE L'EPROM DESTINATION A PARTIR DU BUFFER"},
    {46, 13, "VERIFICATION EPROM DST.", "VERIFICATION DE L'EPROM DESTINATION PAR RAPPORT AU BUFFER"},
    {46, 14, "A: AUTO EPROM", "BLANK + WRITE + VERIFY"},
    {46, 15, "RECOPIE EPROM", "RECOPIE DE L'EPROM SOURCE VERS L'EPROM DESTINATION"},
    {46, 16, "VERIFICATION RECOPIE EPROM", "VERIFICATION DE LA RECOPIE EPROM SOURCE VERS EPROM DESTINATION"},
    {46, 19, "S: SAUVEGARDE BUFFER", "SAUVEGARDE DU BUFFER SUR LE PC"},
    {46, 21, "Q: SORTIE PROGRAMME", "SORTIE DU PROGRAMME"},
};

// The expected screen, written by hand from the layout.
struct screen_model {
  // Indexed by row, then column, from 0; put and the platform's screen_cell count from 1, column
  // first.
  platform::cell cells[25][80];

  explicit screen_model(std::uint8_t background) {
    for (auto& row : cells)
      for (auto& c : row) c = {' ', background};
  }
  // There is no clipping, so the text has to fit in its row.
  void put(int x, int y, const std::string& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
      cells[y - 1][x - 1 + i] = {static_cast<std::uint8_t>(text[i]), attr};
  }
  // Edges come first and corners last. The frame overwrites what it crosses, so a title on its top
  // edge has to be put after it.
  void frame(int left, int top, int right, int bottom) {
    for (int x = left + 1; x < right; ++x) put(x, top, "\xCD", 0x1F), put(x, bottom, "\xCD", 0x1F);
    for (int y = top + 1; y < bottom; ++y) put(left, y, "\xBA", 0x1F), put(right, y, "\xBA", 0x1F);
    put(left, top, "\xC9", 0x1F);
    put(right, top, "\xBB", 0x1F);
    put(left, bottom, "\xC8", 0x1F);
    put(right, bottom, "\xBC", 0x1F);
  }
};

// Every differing cell, as column,row and the two values.
std::string differences(const screen_model& expected) {
  std::ostringstream out;
  int shown = 0;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      const platform::cell& want = expected.cells[y - 1][x - 1];
      const platform::cell& got = platform::screen_cell(x, y);
      // The counter advances on differing cells alone, because && stops before it otherwise. At
      // most 12 of them are listed, which keeps a badly wrong screen readable.
      if ((want.ch != got.ch || want.attr != got.attr) && shown++ < 12)
        out << " (" << x << "," << y << ") want '" << want.ch << "'/" << std::hex << int(want.attr) << " got '"
            << got.ch << "'/" << int(got.attr) << std::dec;
    }
  return out.str();
}

class main_screen_test : public console_fixture {};

TEST_F(main_screen_test, full_drawing_for_each_buffer_kind) {
  struct row {
    const char* name;
    std::int16_t kind;
    std::uint16_t checksum;
    std::int16_t cursor;
    std::uint8_t low, high;
    std::string version;
    std::string buffer_line;
    std::set<int> greyed;
  };
  // The low version byte counts 256ths: 0x80 is 128 / 256, so 0x02 and 0x80 give "2.50". An
  // unknown kind shows the buffer as VIDE but greys no entry, unlike the empty kind.
  const row rows[] = {
      {"empty", BUFFER_EMPTY, 0, 1, 0x00, 0x03, "3.00", "VIDE                          ", {5, 6, 8, 11, 16, 17, 18, 21}},
      {"mach", BUFFER_MACH, 0x1234, 7, 0x80, 0x02, "2.50", "FICHIER MACH                  ", {16, 17, 18}},
      {"eprom", BUFFER_EPROM, 0xE000, 18, 0x00, 0x0C, "12.00", "FICHIER EPROM CHECKSUM : E000", {5, 6, 8, 11}},
      {"unknown kind", 7, 0, 22, 0x00, 0x03, "3.00", "VIDE                          ", {}},
  };
  for (const row& r : rows) {
    platform::reset_console();
    loop = main_loop_state{};
    the_program().link_port.reset();
    open_link();
    the_program().buffer_kind = r.kind;
    the_program().buffer_checksum = r.checksum;
    loop.menu_cursor = r.cursor;
    // Set after the link is open, so the version on the screen must come from the query made by
    // the drawing.
    answer_version(*module, r.low, r.high);
    // The count runs on through the table, so each row compares with its own starting value.
    const int queries = module->count('V');
    // show_help leaves 0x17 behind before every drawing.
    platform::set_attribute(0x17);
    draw_main_screen(loop);
    the_program().shown_kind = the_program().buffer_kind;
    draw_buffer_line();

    screen_model want(0x17);
    want.frame(1, 1, 80, 24);
    want.put(27, 1, "PROGRAMMATEUR ORMEK SYS QX3", 0x4E);
    want.frame(5, 6, 35, 18);
    want.put(13, 6, "FONCTIONS MACH", 0x4E);
    want.frame(45, 6, 75, 18);
    want.put(53, 6, "FONCTIONS EPROM", 0x4E);
    want.put(18, 2, "version DOS : 3.00 , version programmateur : " + r.version + " ", 0x17);
    want.put(5, 4, "CONTENU DU BUFFER : ", 0x17);
    want.put(25, 4, r.buffer_line, 0x74);
    // Drawn after the outer frame, whose sides it shares: its top corners replace the side pieces
    // at row 22.
    want.frame(1, 22, 80, 24);
    // Covers columns 2 to 78; column 79 keeps the background colour.
    want.put(2, 23, std::string(77, ' '), 0x10);
    for (int n = 1; n <= 22; ++n) {
      // The highlight takes precedence over the grey.
      const std::uint8_t attr = n == r.cursor ? 0x9E : r.greyed.count(n) ? 0x18 : 0x1F;
      want.put(ENTRIES[n - 1].column, ENTRIES[n - 1].row, ENTRIES[n - 1].label, attr);
    }
    const std::string footer = ENTRIES[r.cursor - 1].footer;
    // The description is right-aligned in columns 8 to 77 and must not exceed 70 characters.
    // "SORTIE DU PROGRAMME" has 19, so 51 blanks precede it and it starts at column 59.
    want.put(8, 25, std::string(70 - footer.size(), ' ') + footer, 0x17);

    EXPECT_EQ(differences(want), "") << r.name;
    EXPECT_EQ(module->count('V'), queries + 1) << r.name << ": one version query per drawing";
    EXPECT_FALSE(loop.redraw_pending) << r.name;
  }
}

TEST_F(main_screen_test, background_turns_blue_keeping_foreground) {
  open_link();
  // The high half of the attribute is the background and the low half the foreground: 0x4E becomes
  // 0x1E, with 4 replaced by 1 and E kept.
  platform::set_attribute(0x4E);
  draw_main_screen(loop);
  EXPECT_EQ(attr_at(40, 3), 0x1E);
  // This cell is just right of the blanked status line, inside the frame, so it still shows the
  // plain background.
  EXPECT_EQ(attr_at(79, 23), 0x1E);
}

}  // namespace
}  // namespace console_test
