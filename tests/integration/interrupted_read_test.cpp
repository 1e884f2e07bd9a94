// ORMEKDOS against a module that falls silent in the middle of a read: after
// the communication error the buffer line says "VIDE" and the entries that
// need an image or a fuse map are greyed, as after a read whose sum is wrong.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ormekdos_fixture.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/serial_line.h"
#include "screen/screen_kit.h"
#include "simulator/sim_line.h"
#include "tests/support/silencing_line.h"

namespace integration {
namespace {

constexpr char ESC = 27;

using interrupted_read = ormekdos_fixture;

// Columns and rows of the entries' first characters.
struct place {
  int column, row;
};
const place ENTRY_PLACES[23] = {{0, 0},   {6, 8},   {6, 9},   {6, 10},  {6, 11},  {6, 12},  {6, 13},  {6, 14},
                                {6, 15},  {6, 16},  {6, 17},  {6, 19},  {46, 8},  {46, 9},  {46, 10}, {46, 11},
                                {46, 12}, {46, 13}, {46, 14}, {46, 15}, {46, 16}, {46, 19}, {46, 21}};

std::uint8_t entry_attr(int n) { return platform::screen_cell(ENTRY_PLACES[n].column, ENTRY_PLACES[n].row).attr; }

TEST_F(interrupted_read, a_time_out_half_way_empties_the_buffer_and_greys_what_needs_it) {
  struct read_case {
    const char* name;
    const char* keys;        // select and run the read
    const char* line_after;  // the buffer line after the healthy read
    std::vector<int> needs;  // the entries that need what it read
  };
  const read_case cases[] = {
      {"EPROM read", "d\r", "FICHIER EPROM CHECKSUM", {16, 17, 18, 21}},
      {"MACH read", "r\r", "FICHIER MACH", {5, 6, 8, 11, 21}},
  };
  for (const read_case& r : cases) {
    SCOPED_TRACE(r.name);
    SetUp();
    std::unique_ptr<platform::serial_line> sim_line;
    auto error = sim::make_line("pace=fast,type=2764", sim_line);
    ASSERT_FALSE(error) << *error;
    module = sim::module_of(sim_line.get());
    auto owned = std::make_unique<test_support::silencing_line>(std::move(sim_line));
    test_support::silencing_line* line = owned.get();
    platform::wire_port(1, std::move(owned));

    at_key_wait([] { platform::script_keys({&ESC, 1}); });
    at_key_wait([&] { platform::script_keys(r.keys); });
    at_key_wait([&] {
      EXPECT_EQ(row(4).substr(24, std::string(r.line_after).size()), r.line_after);
      for (int n : r.needs) EXPECT_EQ(entry_attr(n), ATTR_FRAME) << "entry " << n;
      // The same read again; the module falls silent half-way through the
      // data, after the configuration, the activation and the command.
      line->allowed = 2500;
      platform::script_keys("\r");
    });
    at_key_wait([&] {
      EXPECT_EQ(row(23).substr(1, 23), "Erreur de communication");
      platform::script_keys(" ");
    });
    at_key_wait([&] {
      EXPECT_EQ(row(4).substr(4, 50), "CONTENU DU BUFFER : VIDE" + std::string(26, ' '));
      for (int n : r.needs) EXPECT_EQ(entry_attr(n), ATTR_UNAVAILABLE) << "entry " << n;
      EXPECT_EQ(row(23).substr(1, 23), "Erreur de communication") << "the frame stays until the next key";
      line->allowed.reset();
      platform::script_keys("Q\r");
    });
    EXPECT_EQ(run_program(), 0);
    TearDown();
  }
}

}  // namespace
}  // namespace integration
