// The MACH commands and the conversion of qx3 against the simulated module,
// and the JEDEC checks its input goes through.
#include <filesystem>

#include "buffer/buffer_files.h"
#include "cli/file_bytes.h"
#include "cli/jedec_checks.h"
#include "cli/jedec_input.h"
#include "cli/output_file.h"
#include "platform/files.h"
#include "platform/host_streams.h"
#include "tests/cli/qx3_fixture.h"
#include "tests/support/converted_image.h"
#include "tests/support/file_contents.h"

namespace cli_test {
namespace {

using test_support::read_file;
using test_support::write_file;

// Runs the MACH commands in-process and compares the simulated module's fuses, the files written,
// the exit code and the messages with a known fuse map. jedec_file fills the program's global map,
// writes it as a JEDEC file and reads it back; map_rows then copies it, which has to happen before
// another jedec_file or a run changes the map. The later tests cover a MACH that does not erase,
// copying from a source EPROM, conversion without a module, and the checks of load_jedec_input.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class mach_commands : public qx3_fixture {
 protected:
  // A JEDEC file of ORMEKDOS's writer for a map with a pattern in every
  // block, and the map as its reader gives it back.
  std::string jedec_file(const std::string& name, int seed) {
    erase_fuse_map();
    // Two seeds that differ by 1 give a different value in every cell, as the sum is kept modulo
    // 16: row 1, column 2 is 14 with seed 1 and 15 with seed 2.
    for (int r = 0; r < FUSE_ROWS; ++r)
      for (int c = 0; c < FUSE_COLUMNS; ++c) the_program().fuse_map[r][c] = static_cast<std::uint8_t>((r * 7 + c * 3 + seed) & 0x0F);
    command_output out;
    EXPECT_EQ(open_output(at(dir, name), out), std::nullopt);
    EXPECT_EQ(finish_output_with(out, [](int handle) { return write_jedec_handle(handle, {}); }), std::nullopt);
    // Reading the file back checks that the writer's output stays inside the map, and leaves in
    // the map what a command will get from this file.
    const int handle = platform::handle_reading(read_file_bytes(at(dir, name), 1 << 20).bytes);
    EXPECT_TRUE(read_jedec_handle(handle, {[](void*, int) { ADD_FAILURE() << "a fuse outside the map"; }}));
    platform::file_close(handle);
    return at(dir, name);
  }

  // Returns a copy, since the map itself is global and is overwritten by the next file read.
  static sim::fuse_rows map_rows() {
    sim::fuse_rows rows{};
    for (int r = 0; r < FUSE_ROWS; ++r)
      for (int c = 0; c < FUSE_COLUMNS; ++c) rows[r][c] = the_program().fuse_map[r][c];
    return rows;
  }
};

TEST_F(mach_commands, program_verify_read_blank_erase_and_protect) {
  // Each run builds a new module from options, so the mach= file is what carries the fuses from
  // one command to the next.
  options = "type=27256,pace=fast,mach=" + (at(dir, "mach.fus"));
  const std::string jed = jedec_file("design.jed", 1);
  // The rows and the checksum belong to design.jed and must be taken here: the next jedec_file
  // call replaces the map with that of other.jed.
  const sim::fuse_rows rows = map_rows();
  const std::uint16_t sum = fuse_map_checksum();
  const std::string other = jedec_file("other.jed", 2);

  EXPECT_EQ(run({"mach", "blank"}).code, 0);
  run_result r = run({"--json", "mach", "program", jed});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(module->mach_fuses(), rows);
  EXPECT_TRUE(has(r.out, "\"command\":\"mach program\"")) << r.out;
  char sum_text[8];
  std::snprintf(sum_text, sizeof sum_text, "%04X", sum);
  EXPECT_TRUE(has(r.out, std::string("\"bytes\":4392,\"checksum\":\"") + sum_text + "\"")) << r.out;
  EXPECT_TRUE(has(r.out, "\"eprom\":null")) << r.out;

  EXPECT_EQ(run({"mach", "verify", jed}).code, 0);
  r = run({"--json", "mach", "verify", other});
  // A difference found on the module ends with code 1; an input file refused beforehand ends with
  // 2, as the last test shows.
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out, "\"result\":\"mismatch\"")) << r.out;
  EXPECT_EQ(r.err, "qx3: the MACH differs from " + other + "\n");

  r = run({"mach", "read", at(dir, "back.jed")});
  EXPECT_EQ(r.code, 0) << r.err;
  // The file read from the MACH must equal the one programmed byte for byte, which ties the
  // reader, the module and the writer together.
  EXPECT_EQ(read_file(at(dir, "back.jed")), read_file(jed));

  r = run({"mach", "blank"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "qx3: the MACH is not blank\n");
  EXPECT_EQ(run({"mach", "erase"}).code, 0);
  EXPECT_EQ(run({"mach", "blank"}).code, 0);
  EXPECT_EQ(run({"mach", "protect"}).code, 0);
  EXPECT_TRUE(module->mach_protected());

  // Read protection gives every fuse as 0: nothing of the design comes.
  const std::string hidden = at(dir, "hidden.jed");
  r = run({"--json", "mach", "read", hidden});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out, "\"result\":\"read_protected\"")) << r.out;
  EXPECT_EQ(r.err, "qx3: the MACH is read-protected: its fuses read as 0; nothing written to " + hidden + "\n");
  // The refusal must leave no file behind, not even an empty one that could pass for a design.
  EXPECT_FALSE(std::filesystem::exists(hidden));
}

TEST_F(mach_commands, a_mach_that_stays_non_blank_fails_the_erase) {
  const std::string jed = jedec_file("design.jed", 3);
  options = "pace=fast,mach_erases=0";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"mach", "erase"},
                                               std::vector<std::string>{"mach", "program", jed}}) {
    const run_result r = run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "qx3: the MACH is still not blank after three erases\n");
    // Each run has its own module and log, so the count is 3 for either command and does not add
    // up over the loop.
    EXPECT_EQ(std::count(log().begin(), log().end(), "Z0"), 3);
  }
}

TEST_F(mach_commands, copy_programs_the_mach_from_the_source_eprom) {
  jedec_file("design.jed", 5);
  const sim::fuse_rows rows = map_rows();
  // Turns the map into the EPROM image in prog_buffer, which is copied out at once because the run
  // works in the same global program.
  fuse_map_to_image(false);
  const std::vector<std::uint8_t> image(the_program().prog_buffer, the_program().prog_buffer + PROG_BUFFER_SIZE);
  // The fixture's default 2764 holds 8192 bytes, too few for this image: the conversion test below
  // touches byte 8835.
  options = "type=27256,pace=fast";
  // The starter calls prepare after building the module and before wiring it to the port, so the
  // source EPROM is filled before the first command arrives.
  prepare = [image](sim::module& m) { m.source() = image; };
  const run_result r = run({"mach", "copy"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "copied the source EPROM onto the MACH and verified it\n");
  EXPECT_EQ(module->mach_fuses(), rows);
  EXPECT_EQ(std::count(log().begin(), log().end(), "Zc"), 1);
}

TEST_F(mach_commands, convert_needs_no_module) {
  jedec_file("design.jed", 4);
  for (bool protect : {false, true}) {
    std::vector<std::string> args = {"convert", at(dir, "design.jed"), at(dir, "image.hex")};
    // The option goes in after the command's name and before the two paths.
    if (protect) args.insert(args.begin() + 1, "--protect");
    const run_result r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // The starter is what sets module, so nullptr shows that no module was made.
    EXPECT_EQ(module, nullptr);
    std::vector<std::uint8_t> expected = test_support::converted_image(PROG_BUFFER_SIZE);
    // Protection changes a single byte of the expected image.
    if (protect) expected[8835] = '2';
    // objcopy turns the HEX file back into raw bytes, so the output is judged by a reader other
    // than the program's own.
    const std::string back = std::string(OBJCOPY_PATH) + " -I ihex -O binary " + (at(dir, "image.hex")) + " " +
                             (at(dir, "image.bin"));
    ASSERT_EQ(std::system(back.c_str()), 0);
    EXPECT_EQ(read_file(at(dir, "image.bin")), std::string(expected.begin(), expected.end()));
  }
}

// The transmission checksum: the sum of the bytes from STX to ETX.
std::string framed(const std::string& fields, int adjust = 0) {
  const std::string body = "\x02" + fields + "\x03";
  unsigned sum = 0;
  // The cast keeps bytes above 0x7F from counting as negative. For fields "*" the sum is 0x02 +
  // 0x2A + 0x03, written 002F; with adjust 1 it becomes 0030, which is wrong on purpose.
  for (char c : body) sum += static_cast<unsigned char>(c);
  char text[8];
  std::snprintf(text, sizeof text, "%04X", (sum + static_cast<unsigned>(adjust)) & 0xFFFF);
  return body + text + "\n";
}

TEST_F(mach_commands, jedec_input_is_checked_beyond_the_reader) {
  // A map of all ones sums to 1944 words of 0xFF: 0x9068.
  const std::string ones = std::string("L00000 ") + std::string(52, '1') + "*\n";
  const std::string outside = std::string("L00000 ") + std::string(61, '1') + "0*\n";
  // Fuse n counts as bit n % 8 of its word in the C sum. Clearing fuse 0 takes 1 from 9068 and
  // gives 9067; clearing fuse 26, bit 2, takes 4 and gives 9064. A file that means fuse 26 but is
  // read as fuse 0 therefore fails its checksum.
  struct row {
    const char* what;
    std::string file;
    const char* refusal;  // nullptr: accepted
  } rows[] = {
      {"all ones, right C", framed("design*\nQF15552*\nF1*\nC9068*\n"), nullptr},
      {"no checksums at all", "NOTE      BLOCK A*\r\n" + ones, nullptr},
      {"fuse 0 cleared", framed("x*\nQF15552*\nL00000 0*\nC9067*\n"), nullptr},
      {"wrong C", framed("x*\nC9067*\n"), "fuse checksum C9067, but the fuses read give 9068"},
      // Fuse 26 as the file means it, placed by the reader at row 0.
      {"fuse line off its column", framed("x*\nL00026 0*\nC9064*\n"), "fuse checksum C9064, but the fuses read give 9067"},
      {"other device", framed("x*\nQF2048*\n"), "fuse count QF2048, but a MACH 130/131 has 15552 fuses"},
      {"transmission checksum 0000", "\x02x*\nC9068*\n\x03" "0000\n", nullptr},
      {"wrong transmission checksum", framed("x*\nC9068*\n", 1), "transmission checksum"},
      {"fuse outside the map", "NOTE*\n\n" + outside, ":3: 1 fuse(s) outside the MACH's fuse map"},
      {"binary", std::string("\x00\xFF*", 3), "not a JEDEC file (not text)"},
      {"an EPROM image", ":00000001FF\n", "an EPROM image, not a JEDEC file"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_file(at(dir, "in.jed"), r.file);
    // Reset for each row, or the BUFFER_MACH of an accepted file would linger and hide whether a
    // refused one left the buffer alone.
    the_program().buffer_kind = BUFFER_EMPTY;
    const auto refusal = load_jedec_input(at(dir, "in.jed"), std::nullopt);
    if (!r.refusal) {
      // The message is streamed only when the comparison fails, and then refusal holds a text to
      // dereference.
      EXPECT_EQ(refusal, std::nullopt) << *refusal;
      EXPECT_EQ(the_program().buffer_kind, BUFFER_MACH);
    } else {
      ASSERT_TRUE(refusal);
      EXPECT_TRUE(has(*refusal, r.refusal)) << *refusal;
      EXPECT_EQ(the_program().buffer_kind, BUFFER_EMPTY);
    }
  }
  // A refused file stops qx3 before it looks for the module.
  write_file(at(dir, "in.jed"), framed("x*\nC0001*\n"));
  EXPECT_EQ(run({"mach", "program", at(dir, "in.jed")}).code, 2);
  EXPECT_EQ(module, nullptr);
}

}  // namespace
}  // namespace cli_test
