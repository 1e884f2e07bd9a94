// The frame renderer on an in-memory output: glyphs, colours and the diff.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/glyphs.h"
#include "platform/machine.h"
#include "platform/terminal_render.h"

namespace platform {
namespace {

// Tests the renderer from the smallest piece up: the glyph for a byte, the escape sequence between
// two attributes, then whole frames. The frame tests write to the console through free functions
// and compare the string render() returns, mostly byte for byte, so one needless cursor move fails
// them. The renderer remembers what it last drew, which is why a test of a small update calls
// render() once beforehand to get the full first frame out of the way.
TEST(glyph_test, bytes_show_as_code_page_437_or_latin_1) {
  struct row {
    int byte;
    const char* utf8;
  } rows[] = {
      {'A', "A"},           {' ', " "},           {'~', "~"},           {0x00, " "},
      {0x01, "\u263A"},     {0x10, "\u25BA"},     {0x1B, "\u2190"},     {0x1F, "\u25BC"},
      {0x7F, "\u2302"},     {0x80, "\u00C7"},     {0x82, "\u00E9"},     {0x9F, "\u0192"},
      {0xB0, "\u2591"},     {0xB3, "\u2502"},     {0xBA, "\u2551"},     {0xBB, "\u2557"},
      {0xBC, "\u255D"},     {0xC4, "\u2500"},     {0xC8, "\u255A"},     {0xC9, "\u2554"},
      {0xCD, "\u2550"},     {0xDB, "\u2588"},     {0xDF, "\u2580"},     {0xA0, "\u00A0"},
      {0xA9, "\u00A9"},     {0xAF, "\u00AF"},     {0xE0, "\u00E0"},     {0xE9, "\u00E9"},
      {0xFF, "\u00FF"},
  };
  for (const row& r : rows) EXPECT_EQ(glyph_utf8(static_cast<std::uint8_t>(r.byte)), r.utf8) << std::hex << r.byte;
  // Every glyph is one character: a single byte below 0x80 or a well-formed
  // UTF-8 sequence.
  for (int byte = 0; byte < 256; ++byte) {
    std::string_view g = glyph_utf8(static_cast<std::uint8_t>(byte));
    ASSERT_FALSE(g.empty()) << byte;
    // Goes through unsigned char because a signed char holding 0xC3 would become a huge unsigned
    // value, and a two-byte glyph would be expected to have three bytes.
    unsigned lead = static_cast<unsigned char>(g[0]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    EXPECT_EQ(g.size(), length) << byte;
  }
}

// From -1 no earlier colours are known, so the sequence starts with a reset and states everything;
// otherwise only the parts that differ appear. PC and SGR colours order their bits the other way
// round: blue is 1 on the PC and 4 in SGR, so 0x1F gives background 44 and bright foreground 97.
TEST(attribute_test, pc_attributes_become_sgr_changes) {
  struct row {
    int from;
    int to;
    const char* sgr;
  } rows[] = {
      {-1, 0x07, "\x1b[0;40;37m"},
      {-1, 0x1F, "\x1b[0;44;97m"},
      {-1, 0xF0, "\x1b[0;47;30;5m"},
      {0x07, 0x07, ""},
      {0x07, 0x01, "\x1b[34m"},
      {0x07, 0x04, "\x1b[31m"},
      {0x07, 0x06, "\x1b[33m"},
      {0x07, 0x03, "\x1b[36m"},
      {0x07, 0x08, "\x1b[90m"},
      {0x07, 0x0E, "\x1b[93m"},
      {0x07, 0x0F, "\x1b[97m"},
      {0x07, 0x47, "\x1b[41m"},
      {0x07, 0x70, "\x1b[47;30m"},
      {0x07, 0x87, "\x1b[5m"},
      {0x8F, 0x0F, "\x1b[25m"},
      {0x1E, 0x4E, "\x1b[41m"},
  };
  for (const row& r : rows)
    EXPECT_EQ(attribute_change(r.from, static_cast<std::uint8_t>(r.to)), r.sgr) << r.from << " -> " << r.to;
}

class renderer_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_machine(); }
  frame_renderer renderer;
};

TEST_F(renderer_test, first_frame_draws_everything_then_an_unchanged_one_nothing) {
  set_attribute(0x1F);
  move_cursor(1, 1);
  write_char(0xC9);
  write_text("ok");
  std::string first = renderer.render();
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[2J", 0), 0u);
  // The reset and the clear take 8 bytes and three more follow, the length of a bare \x1b[H, hence
  // 11.
  EXPECT_EQ(first.find("\x1b[0;44;97m\u2554ok\x1b[40;37m "), 11u);
  EXPECT_NE(first.find("\x1b[25H"), std::string::npos);
  // The cursor ends where the console's is.
  EXPECT_EQ(first.substr(first.size() - 6), "\x1b[1;4H");
  EXPECT_EQ(renderer.render(), "");
}

TEST_F(renderer_test, changing_one_cell_writes_a_few_bytes) {
  renderer.render();
  move_cursor(40, 12);
  set_attribute(0x40);
  write_char(' ');
  move_cursor(1, 25);
  std::string update = renderer.render();
  EXPECT_EQ(update, "\x1b[12;40H\x1b[41;30m \x1b[25H");
  // The same cell back as it was: only the cell again.
  move_cursor(40, 12);
  set_attribute(0x07);
  write_char(' ');
  // The console's cursor is back where it was, but drawing the cell left the terminal's at column
  // 41 of row 12, so the move is still written.
  move_cursor(1, 25);
  EXPECT_EQ(renderer.render(), "\x1b[12;40H\x1b[40;37m \x1b[25H");
}

TEST_F(renderer_test, neighbouring_changes_share_one_cursor_move) {
  renderer.render();
  move_cursor(10, 3);
  write_text("ab");
  move_cursor(14, 3);
  write_text("c");
  // Two blanks in the current colours cost less than a cursor move.
  EXPECT_EQ(renderer.render(), "\x1b[3;10Hab  c");
  // After x the terminal's cursor is at column 11, and y is 19 columns on: \x1b[19C takes 5 bytes
  // where rewriting the cells between would take 19.
  move_cursor(10, 3);
  write_text("x");
  move_cursor(30, 3);
  write_text("y");
  move_cursor(14, 3);
  EXPECT_EQ(renderer.render(), "\x1b[3;10Hx\x1b[19Cy\x1b[3;14H");
  set_attribute(0x70);
  move_cursor(1, 4);
  write_char(0xC9);
  move_cursor(3, 4);
  set_attribute(0x07);
  write_char(0xCD);
  // The gap's cell is in other colours than the current ones: a move.
  EXPECT_EQ(renderer.render(), "\x1b[4H\x1b[47;30m\u2554\x1b[C\x1b[40;37m\u2550");
}

TEST_F(renderer_test, cursor_moves_alone_and_bells_ring) {
  renderer.render();
  move_cursor(5, 6);
  EXPECT_EQ(renderer.render(), "\x1b[6;5H");
  write_char(7);
  write_char(7);
  EXPECT_EQ(renderer.render(), "\a\a");
  EXPECT_EQ(renderer.render(), "");
}

TEST_F(renderer_test, after_the_last_column_the_cursor_is_placed_again) {
  renderer.render();
  move_cursor(80, 24);
  write_char('z');
  // The console wrapped to (1, 25); the terminal, without autowrap, did not.
  EXPECT_EQ(renderer.render(), "\x1b[24;80Hz\x1b[25H");
}

TEST_F(renderer_test, invalidate_and_notice_force_a_full_redraw) {
  write_text("hello");
  renderer.render();
  // The notice replaces the picture on the terminal while the console's cells stay the same, so a
  // plain diff would find nothing to draw.
  std::string notice = renderer.render_notice(60, 20);
  EXPECT_NE(notice.find("Terminal trop petit"), std::string::npos);
  EXPECT_NE(notice.find("(60 x 20)"), std::string::npos);
  std::string again = renderer.render();
  EXPECT_NE(again.find("hello"), std::string::npos);
  renderer.invalidate();
  EXPECT_EQ(renderer.render(), again);
}

}  // namespace
}  // namespace platform
