// The EPROM commands of qx3 against the simulated module: exit codes, the
// JSON object, the chip's content afterwards, the verification report.
#include <cstdlib>
#include <numeric>
#include <random>

#include "cli/intel_hex.h"
#include "tests/cli/qx3_fixture.h"
#include "tests/support/file_contents.h"

namespace cli_test {
namespace {

using test_support::read_file;
using test_support::write_file;

// Runs the EPROM commands through qx3_fixture and judges them by exit code, stdout, stderr and the
// content of the simulated chips. Bytes go through hex_file into a HEX file at 0x100, and
// chip_image gives the 8192 bytes the chip must then hold. Before a run, options and prepare
// describe the module, because the starter builds a new one whenever it wires COM1. Chip content
// therefore carries over from one run to the next only when the options keep the chips in files.
// The module pointer is static and keeps its old value if a run never gets as far as wiring.
std::vector<std::uint8_t> random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Adds in an unsigned int and keeps the low 16 bits. For 8192 bytes of 0xFF the sum is 0x1FE000,
// which gives 0xE000.
std::uint16_t sum16(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts newline characters, so a last line without one is not counted. An expected 1 means one
// finished line.
int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class eprom_commands : public qx3_fixture {
 protected:
  // A HEX file made by objcopy: bytes at 0x100, blank before and after.
  std::string hex_file(const std::vector<std::uint8_t>& bytes) {
    // The file names are fixed, so a second call in the same test replaces the first image.
    write_file(at(dir, "in.bin"), as_text(bytes));
    const std::string command = std::string(OBJCOPY_PATH) + " -I binary -O ihex --change-addresses 0x100 " +
                                (at(dir, "in.bin")) + " " + (at(dir, "image.hex"));
    EXPECT_EQ(std::system(command.c_str()), 0);
    return at(dir, "image.hex");
  }

  // The bytes must fit between 0x100 and the end of the chip, at most 7936 of them, since the copy
  // checks nothing. The 3000 bytes used here fill 0x100 to 0xCB7.
  static std::vector<std::uint8_t> chip_image(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> chip(8192, 0xFF);
    std::copy(bytes.begin(), bytes.end(), chip.begin() + 0x100);
    return chip;
  }
};

TEST_F(eprom_commands, program_verify_read_and_blank_on_chips_kept_in_files) {
  // The runs below depend on each other: each wires a new module, and these two files carry the
  // chips from program to verify, read and the last blank check.
  options = "type=2764,pace=fast,source=" + (at(dir, "source.bin")) + ",dest=" + (at(dir, "dest.bin"));
  const std::vector<std::uint8_t> bytes = random_bytes(3000, 1);
  const std::vector<std::uint8_t> chip = chip_image(bytes);
  const std::string hex = hex_file(bytes);

  run_result r = run({"info"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "port: COM1 (sim:" + options + ")\nversion: 3.00\neprom: 2764\n");

  EXPECT_EQ(run({"blank"}).code, 0);

  r = run({"--json", "program", hex});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The file holds the whole chip, so this also shows that the bytes outside the image stayed
  // 0xFF.
  EXPECT_EQ(read_file(at(dir, "dest.bin")), as_text(chip));
  for (const std::string field : {"\"command\":\"program\"", "\"com\":1", "\"version\":3.00", "\"eprom\":\"2764\"",
                                  "\"result\":\"ok\"", "\"bytes\":8192", "\"exit_code\":0", "\"duration\":"})
    EXPECT_TRUE(has(r.out, field)) << field << " in " << r.out;
  // The checksum covers all 8192 bytes, blank ones included, and not just the 3000 that came from
  // the file.
  EXPECT_TRUE(has(r.out, "\"checksum\":" + std::to_string(sum16(chip)))) << r.out;
  EXPECT_EQ(count_lines(r.out), 1);

  EXPECT_EQ(run({"verify", hex}).code, 0);

  r = run({"read", "dest", at(dir, "back.s19")});
  ASSERT_EQ(r.code, 0) << r.err;
  // objcopy decodes the S-records, so a mistake shared by qx3's own writer and reader would still
  // show.
  const std::string back = std::string(OBJCOPY_PATH) + " -I srec -O binary " + (at(dir, "back.s19")) + " " + (at(dir, "back.bin"));
  ASSERT_EQ(std::system(back.c_str()), 0);
  EXPECT_EQ(read_file(at(dir, "back.bin")), as_text(chip));

  r = run({"read", "source", at(dir, "source-copy.bin")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_file(at(dir, "source-copy.bin")), std::string(8192, '\xFF'));

  r = run({"--json", "blank"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out, "\"result\":\"not_blank\"")) << r.out;
  EXPECT_EQ(r.err, "qx3: the destination EPROM is not blank\n");
}

TEST_F(eprom_commands, copy_puts_the_source_on_the_destination_and_verifies) {
  const std::vector<std::uint8_t> source = random_bytes(16384, 2);
  options = "type=27128,pace=fast";
  // The capture is by value because prepare is static and runs later, inside the starter.
  prepare = [source](sim::module& m) { m.source() = source; };
  run_result r = run({"copy"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(destination(), source);
  EXPECT_EQ(r.out, "copied the source EPROM onto the destination (27128) and verified it\n");

  // A destination that already holds zeros where the source has ones.
  prepare = [source](sim::module& m) {
    m.source() = source;
    // Programming cannot turn a 0 back into a 1, so this chip cannot take the source's content.
    // The copy must find that in its verification and end with code 1.
    m.destination().assign(16384, 0x00);
  };
  r = run({"copy"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "qx3: the destination EPROM differs from the source after the copy\n");
}

TEST_F(eprom_commands, a_failed_verification_reports_the_whole_chip) {
  std::vector<std::uint8_t> bytes(3000);
  // The pattern makes the expected values easy to derive: the chip byte at address a is the low
  // byte of a - 0x100. That is 5 at 0x105, 0 at 0x200 and 1 at 0x301.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  const std::string hex = hex_file(bytes);
  const std::vector<std::uint8_t> chip = chip_image(bytes);
  struct row {
    const char* command;
    std::vector<std::pair<std::size_t, std::uint8_t>> before;  // changed chip bytes before the run
    // Chooses what the changes are laid over, a blank chip or one already holding the image, and
    // also says whether stderr must mention a chip that was probably not blank.
    bool starts_blank;
    // The bit counts follow from found against expected. For program, 7F against FF lacks one bit
    // and 00 against 05 lacks two, which makes 3 zeros where ones belong. For verify, 80 against
    // 00 has one bit too many and 00 against 01 lacks one.
    const char* report;
  } rows[] = {
      // Programming only clears bits: the zeros already at 0x000 and 0x105 stay.
      {"program", {{0x000, 0x7F}, {0x105, 0x00}}, true,
       R"("report":{"differing":2,"first":[{"address":0,"found":127,"expected":255},)"
       R"({"address":261,"found":0,"expected":5}],"zeros_where_one":3,"ones_where_zero":0,"probably_not_blank":true})"},
      {"verify", {{0x200, 0x80}, {0x301, 0x00}}, false,
       R"("report":{"differing":2,"first":[{"address":512,"found":128,"expected":0},)"
       R"({"address":769,"found":0,"expected":1}],"zeros_where_one":1,"ones_where_zero":1,"probably_not_blank":false})"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    std::vector<std::uint8_t> before = r.starts_blank ? std::vector<std::uint8_t>(8192, 0xFF) : chip;
    for (const auto& [address, value] : r.before) before[address] = value;
    prepare = [before](sim::module& m) { m.destination() = before; };
    const run_result result = run({"--json", r.command, hex});
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_TRUE(has(result.out, "\"result\":\"mismatch\"")) << result.out;
    EXPECT_TRUE(has(result.out, r.report)) << result.out;
    EXPECT_EQ(count_lines(result.err), 1) << result.err;
    EXPECT_TRUE(has(result.err, "2 bytes differ")) << result.err;
    EXPECT_EQ(has(result.err, "probably not blank"), r.starts_blank) << result.err;
  }
}

// Twelve bytes of 0x80 against 0x00 differ by one bit each, hence 12 bytes and 12 bits. The list
// shows 0x40 to 0x49, and the line of dots stands for 0x4A and 0x4B. The list goes to stdout,
// while stderr gets the summary alone, after the file's name.
TEST_F(eprom_commands, the_text_report_lists_the_first_ten_differences) {
  const std::vector<std::uint8_t> chip(8192, 0x00);
  const std::string bin = at(dir, "zeros.bin");
  write_file(bin, as_text(chip));
  prepare = [](sim::module& m) {
    m.destination().assign(8192, 0x00);
    for (int i = 0; i < 12; ++i) m.destination()[static_cast<std::size_t>(0x40 + i)] = 0x80;
  };
  const run_result r = run({"verify", bin});
  EXPECT_EQ(r.code, 1);
  std::string expected = "12 bytes differ; 0 bits 0 where 1 was expected, 12 bits 1 where 0 was expected\n";
  for (int i = 0; i < 10; ++i) {
    char line[48];
    std::snprintf(line, sizeof line, "  %04X: found 80, expected 00\n", 0x40 + i);
    expected += line;
  }
  EXPECT_EQ(r.out, expected + "  ...\n");
  EXPECT_EQ(r.err, "qx3: the destination EPROM differs from " + bin +
                       ": 12 bytes differ; 0 bits 0 where 1 was expected, 12 bits 1 where 0 was expected\n");
}

TEST_F(eprom_commands, failures_end_with_their_exit_code_and_one_line) {
  // One byte more than a 2764 holds, so the last one falls at address 0x2000.
  write_file(at(dir, "big.bin"), std::string(8193, '\x55'));
  write_file(at(dir, "bad.hex"), ":0100000041BE\n:00000001FE\n");
  const std::vector<std::uint8_t> bytes = random_bytes(300, 4);
  const std::string hex = hex_file(bytes);
  struct row {
    const char* what;
    std::string sim_options;
    std::vector<std::string> args;
    int code;
    const char* result;
    std::string message;  // the start of the stderr line
    // Tells refusals made before the starter wires a module from those made after. A missing file
    // is noticed without one, but the size check names the chip type and comes after the wiring.
    bool module_used;
  } rows[] = {
      {"no module", "", {"--port", "none", "info"}, 3, "no_module", "qx3: no module answers on none", false},
      {"silence", "silent_after=400", {"read", "dest", at(dir, "x.bin")}, 4, "communication_error",
       "qx3: communication error: the module stopped answering", true},
      {"wrong sum", "bad_sum=1", {"read", "dest", at(dir, "x.bin")}, 4, "communication_error",
       "qx3: communication error: the module's reply or checksum was wrong", true},
      {"wrong acknowledgement", "bad_ack=second", {"blank"}, 4, "communication_error", "qx3: communication error", true},
      {"unknown type", "type_reply=6", {"program", hex}, 4, "communication_error", "qx3: communication error", true},
      {"unknown command", "", {"frobnicate"}, 2, "usage_error", "qx3: not a command: frobnicate", false},
      {"missing file argument", "", {"read", "dest"}, 2, "usage_error", "qx3: not a command: read dest", false},
      {"unknown option", "", {"--fast", "info"}, 2, "usage_error", "qx3: unknown option --fast", false},
      {"missing file", "", {"program", at(dir, "missing.hex")}, 2, "file_error",
       "qx3: " + (at(dir, "missing.hex")) + ": cannot be opened", false},
      {"bad checksum", "", {"verify", at(dir, "bad.hex")}, 2, "file_error", "qx3: " + (at(dir, "bad.hex")) + ":2: bad checksum",
       false},
      {"larger than the chip", "", {"program", at(dir, "big.bin")}, 2, "file_error",
       "qx3: " + (at(dir, "big.bin")) + ": data up to address 0x2000, beyond the 8192 bytes of a 2764", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    options = "type=2764,pace=fast" + (r.sim_options.empty() ? "" : "," + r.sim_options);
    // Without this reset the pointer left by an earlier row would make a run that wires nothing
    // look as if it had used a module.
    module = nullptr;
    std::vector<std::string> args = r.args;
    args.insert(args.begin(), "--json");
    const run_result result = run(args);
    EXPECT_EQ(result.code, r.code);
    EXPECT_TRUE(has(result.out, std::string("\"result\":\"") + r.result + "\"")) << result.out;
    EXPECT_EQ(count_lines(result.out), 1);
    EXPECT_EQ(count_lines(result.err), 1) << result.err;
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(result.err.rfind(r.message, 0), 0u) << result.err;
    EXPECT_EQ(module != nullptr, r.module_used);
  }
}

TEST_F(eprom_commands, an_image_too_large_is_refused_before_anything_is_written) {
  write_file(at(dir, "big.bin"), std::string(8193, '\x55'));
  EXPECT_EQ(run({"program", at(dir, "big.bin")}).code, 2);
  // The log is read through module, which is set because the size refusal comes after the wiring.
  // No command starting with Yw or Yo may appear in it, and J0 must be the last one even though
  // the run failed.
  for (const std::string& command : log()) {
    EXPECT_NE(command.rfind("Yw", 0), 0u) << command;
    EXPECT_NE(command.rfind("Yo", 0), 0u) << command;
  }
  EXPECT_EQ(log().back(), "J0");
  EXPECT_EQ(destination(), std::vector<std::uint8_t>(8192, 0xFF));
}

}  // namespace
}  // namespace cli_test
