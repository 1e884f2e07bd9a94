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

// A fixed seed gives the same bytes on each run, as the standard defines the output of mt19937.
// The cast keeps the low 8 bits of each number.
std::vector<std::uint8_t> random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The sum of the bytes modulo 65536. A blank 2764 adds up to 8192 * 255 = 0x1FE000, which gives
// 0xE000.
std::uint16_t sum16(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

// The low 8 bits of value as "0x5A".
std::string hex_byte(unsigned value) {
  // The mask leaves two digits at most, so the text takes 4 characters and its terminator. Callers
  // can pass a 16-bit sum, or a sum plus one: 0xFF + 1 comes out as 0x00.
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Ties an input file to the chip content it should produce: hex_file places the bytes at 0x100,
// and chip_image builds the 8192 bytes of a 2764 that programming this file should leave. Tests
// that compare the two have to pass the same bytes to both.
class eprom_commands : public qx3_fixture {
 protected:
  // A HEX file made by objcopy: bytes at 0x100, blank before and after.
  std::string hex_file(const std::vector<std::uint8_t>& bytes) {
    // The names in.bin and image.hex are fixed, so a second call in one test replaces the file of
    // the first.
    write_file(at(dir, "in.bin"), as_text(bytes));
    const std::string command = std::string(OBJCOPY_PATH) + " -I binary -O ihex --change-addresses 0x100 " +
                                (at(dir, "in.bin")) + " " + (at(dir, "image.hex"));
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return at(dir, "image.hex");
  }

  // The bytes must fit between 0x100 and the end of the chip, at most 7936 of them, or the copy
  // runs past the vector.
  static std::vector<std::uint8_t> chip_image(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> chip(8192, 0xFF);
    std::copy(bytes.begin(), bytes.end(), chip.begin() + 0x100);
    return chip;
  }
};

// One chip goes through the whole cycle: blank, programmed, verified, read back and found not
// blank. The steps depend on their order, because the chip files carry the content from one run to
// the next.
TEST_F(eprom_commands, program_verify_read_and_blank_on_chips_kept_in_files) {
  options = "type=2764,pace=fast,source=" + (at(dir, "source.bin")) + ",dest=" + (at(dir, "dest.bin"));
  const std::vector<std::uint8_t> bytes = random_bytes(3000, 1);
  const std::vector<std::uint8_t> chip = chip_image(bytes);
  const std::string hex = hex_file(bytes);

  run_result r = run({"info"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The port line repeats the simulator options as they were given, paths included.
  EXPECT_EQ(r.out, "port: COM1 (sim:" + options + ")\nversion: 3.00\neprom: 2764\n");

  // Has to come before programming; the same command fails at the end of the test.
  EXPECT_EQ(run({"blank"}).code, 0);

  r = run({"--json", "program", hex});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Reads the chip file directly instead of asking qx3, and compares the whole chip, so the 0xFF
  // bytes around the 3000 data bytes count too.
  EXPECT_EQ(read_file(at(dir, "dest.bin")), as_text(chip));
  for (const std::string field : {"\"command\":\"program\"", "\"com\":1", "\"version\":3.00", "\"eprom\":\"2764\"",
                                  "\"result\":\"ok\"", "\"bytes\":8192", "\"exit_code\":0", "\"duration\":"})
    EXPECT_TRUE(has(r.out, field)) << field << " in " << r.out;
  // The checksum covers the whole chip, fill included, and not only the bytes from the file. Four
  // digits and the terminator fit in the buffer.
  char sum[8];
  std::snprintf(sum, sizeof sum, "%04X", sum16(chip));
  EXPECT_TRUE(has(r.out, std::string("\"checksum\":\"") + sum + "\"")) << r.out;
  EXPECT_EQ(count_lines(r.out), 1);

  EXPECT_EQ(run({"verify", hex}).code, 0);

  // The S-record file is turned back into a binary by objcopy, so an error shared by qx3's own
  // writer and reader could not hide.
  r = run({"read", "dest", at(dir, "back.s19")});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string back = std::string(OBJCOPY_PATH) + " -I srec -O binary " + (at(dir, "back.s19")) + " " + (at(dir, "back.bin"));
  ASSERT_EQ(std::system(back.c_str()), 0);
  EXPECT_EQ(read_file(at(dir, "back.bin")), as_text(chip));

  r = run({"read", "source", at(dir, "source-copy.bin")});
  EXPECT_EQ(r.code, 0) << r.err;
  // The source chip started blank and must still be: programming the destination does not touch
  // it.
  EXPECT_EQ(read_file(at(dir, "source-copy.bin")), std::string(8192, '\xFF'));

  // The destination now holds data, so the test that passed before must fail with exit code 1 and
  // still print its JSON object.
  r = run({"--json", "blank"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out, "\"result\":\"not_blank\"")) << r.out;
  EXPECT_EQ(r.err, "qx3: the destination EPROM is not blank\n");
}

// Covers a copy that succeeds, one refused by the blank test, and one that runs and fails its
// comparison.
TEST_F(eprom_commands, copy_puts_the_source_on_the_destination_and_verifies) {
  const std::vector<std::uint8_t> source = random_bytes(16384, 2);
  options = "type=27128,pace=fast";
  // The lambda holds its own copy of the bytes and is called later, when a run sets up its module.
  prepare = [source](sim::module& m) { m.source() = source; };
  run_result r = run({"copy"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(destination(), source);
  EXPECT_EQ(r.out, "copied the source EPROM onto the destination (27128) and verified it\n");

  // A destination that already holds zeros where the source has ones: the
  // blank test refuses it before anything is copied; without the test the
  // module's comparison finds it.
  prepare = [source](sim::module& m) {
    m.source() = source;
    m.destination().assign(16384, 0x00);
  };
  r = run({"copy"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.err, "qx3: the destination EPROM is not blank; nothing was written")) << r.err;
  // Yc must be missing from the log: the refusal has to come before the copy starts, not after it.
  EXPECT_EQ(std::count(log().begin(), log().end(), "Yc"), 0);
  // Without the blank test the copy goes ahead, but programming cannot turn the zeros back into
  // ones, so the chip differs from the source.
  r = run({"--no-blank-check", "copy"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "qx3: the destination EPROM differs from the source after the copy\n");
}

TEST_F(eprom_commands, a_failed_verification_reports_the_bytes_the_file_gives) {
  std::vector<std::uint8_t> bytes(3000);
  // Each byte equals the low byte of its chip address, since the file starts at 0x100: 0x105 holds
  // 5, and 0x301 holds 1. The expected values in the reports can be read off the addresses.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  const std::string hex = hex_file(bytes);
  const std::vector<std::uint8_t> chip = chip_image(bytes);
  // The counts are of bits. In the first row 5 and 6 have two ones each, all found as zero, which
  // makes 4. In the second, 0x80 found for 0 is a one too many, and 0 found for 1 is a zero too
  // many. Address 0x000 is changed in both rows and must not be reported, as the file says nothing
  // about it.
  struct row {
    std::vector<std::string> command;
    std::vector<std::pair<std::size_t, std::uint8_t>> before;  // changed chip bytes before the run
    bool starts_blank;
    const char* report;
  } rows[] = {
      // Programming only clears bits: the zeros already at 0x105 and 0x106
      // stay; 0x000 differs too, but the file gives no byte there.
      {{"--no-blank-check", "program"}, {{0x000, 0x7F}, {0x105, 0x00}, {0x106, 0x00}}, true,
       R"("report":{"differing":2,"first":[{"address":261,"found":0,"expected":5},)"
       R"({"address":262,"found":0,"expected":6}],"zeros_where_one":4,"ones_where_zero":0,"probably_not_blank":true})"},
      {{"verify"}, {{0x000, 0x7F}, {0x200, 0x80}, {0x301, 0x00}}, false,
       R"("report":{"differing":2,"first":[{"address":512,"found":128,"expected":0},)"
       R"({"address":769,"found":0,"expected":1}],"zeros_where_one":1,"ones_where_zero":1,"probably_not_blank":false})"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command.back());
    // The program row starts from a blank chip and the verify row from a correctly programmed one;
    // the changes in before are then laid over it.
    std::vector<std::uint8_t> before = r.starts_blank ? std::vector<std::uint8_t>(8192, 0xFF) : chip;
    for (const auto& [address, value] : r.before) before[address] = value;
    // Captures a copy, so the lambda does not depend on the loop's local vector.
    prepare = [before](sim::module& m) { m.destination() = before; };
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), r.command.begin(), r.command.end());
    args.push_back(hex);
    const run_result result = run(args);
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_TRUE(has(result.out, "\"result\":\"mismatch\"")) << result.out;
    EXPECT_TRUE(has(result.out, r.report)) << result.out;
    EXPECT_EQ(count_lines(result.err), 1) << result.err;
    EXPECT_TRUE(has(result.err, "2 bytes differ")) << result.err;
    // The hint is expected where the wrong bits are all zeros, as on a chip that held data before.
    // The verify row also has a one where a zero belongs, so there it must be absent.
    EXPECT_EQ(has(result.err, "probably not blank"), r.starts_blank) << result.err;
  }
}

// Twelve bytes differ, from 0x40 to 0x4B. Ten are listed, up to 0x49, and the dots stand for the
// other two.
TEST_F(eprom_commands, the_text_report_lists_the_first_ten_differences) {
  const std::vector<std::uint8_t> chip(8192, 0x00);
  const std::string bin = at(dir, "zeros.bin");
  write_file(bin, as_text(chip));
  prepare = [](sim::module& m) {
    m.destination().assign(8192, 0x00);
    // 0x80 differs from the expected 0x00 in one bit, so 12 bytes give 12 bits.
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
  // The counts appear on stderr as well, in one line with the file's name; the list of addresses
  // stays on standard output.
  EXPECT_EQ(r.err, "qx3: the destination EPROM differs from " + bin +
                       ": 12 bytes differ; 0 bits 0 where 1 was expected, 12 bits 1 where 0 was expected\n");
}

TEST_F(eprom_commands, failures_end_with_their_exit_code_and_one_line) {
  // One byte more than a 2764 holds.
  write_file(at(dir, "big.bin"), std::string(8193, '\x55'));
  write_file(at(dir, "bad.hex"), ":0100000041BE\n:00000001FE\n");
  write_file(at(dir, "empty.hex"), ":00000001FF\n");
  // Both data records have correct checksums and give address 0x0000 different values, so only the
  // contradiction can be at fault.
  write_file(at(dir, "twice.hex"), ":0100000041BE\n:0100000042BD\n:00000001FF\n");
  // From 0x100 on, 300 bytes fill block 1 and the first 44 bytes of block 2. The sum expected for
  // block 1 is therefore that of the first 256 bytes.
  const std::vector<std::uint8_t> bytes = random_bytes(300, 4);
  const std::string hex = hex_file(bytes);
  // Exit code 2 stands for faults in the arguments or files, 3 for no module and 4 for a failed
  // conversation with it. The last field tells whether a module was made for the run: a file
  // larger than the chip needs one, because the chip's size follows from the type the module
  // reports.
  struct row {
    const char* what;
    std::string sim_options;
    std::vector<std::string> args;
    int code;
    const char* result;
    std::string message;  // the stderr line, or its start
    bool module_used;
  } rows[] = {
      {"no module", "", {"--port", "none", "info"}, 3, "no_module", "qx3: no module answers on none", false},
      // A communication error names the command, the step, the block or row,
      // and what came instead of what was expected.
      {"silence", "silent_after=400", {"read", "dest", at(dir, "x.bin")}, 4, "communication_error",
       "qx3: communication error: read: reading the destination EPROM, block 1 (0x0100): "
       "no reply from the module within 5 s\n",
       true},
      {"silence before any step", "silent_after=100", {"mach", "read", at(dir, "x.jed")}, 4, "communication_error",
       "qx3: communication error: mach read: no reply from the module within 5 s\n", true},
      {"wrong sum of a stream", "bad_sum=1", {"read", "dest", at(dir, "x.bin")}, 4, "communication_error",
       "qx3: communication error: read: reading the destination EPROM, after 8192 bytes: "
       "checksum 0x00 expected, 0x01 received\n",
       true},
      // Block 0 is all fill and goes with no sum; the image starts at 0x100.
      {"wrong sum of a block", "bad_sum=1", {"program", hex}, 4, "communication_error",
       "qx3: communication error: program: programming the destination EPROM, block 1 (0x0100): checksum " +
           hex_byte(sum16(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 256))) + " expected, " +
           hex_byte(sum16(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 256)) + 1) + " received\n",
       true},
      {"wrong sum of the fuse map", "bad_sum=1", {"mach", "read", at(dir, "x.jed")}, 4, "communication_error",
       "qx3: communication error: mach read: reading the MACH, after 4392 bytes: checksum 0x58 expected, 0x59 "
       "received\n",
       true},
      {"wrong acknowledgement", "bad_ack=second", {"blank"}, 4, "communication_error",
       "qx3: communication error: blank: acknowledgement \"OK\" expected, \"OX\" received\n", true},
      {"unknown type", "type_reply=6", {"program", hex}, 4, "communication_error",
       "qx3: communication error: program: EPROM type '3', '4' or '5' expected, '6' received\n", true},
      // The simulated module's refusals in English too.
      {"bad simulator option", "type=9", {"info"}, 2, "usage_error", "qx3: type: 2764, 27128 or 27256 expected\n",
       false},
      {"chip file that is a folder", "dest=" + dir.path().string(), {"info"}, 2, "usage_error",
       "qx3: dest: " + dir.path().string() + " is a folder\n", false},
      {"unknown command", "", {"frobnicate"}, 2, "usage_error", "qx3: not a command: frobnicate", false},
      {"missing file argument", "", {"read", "dest"}, 2, "usage_error", "qx3: not a command: read dest", false},
      {"unknown option", "", {"--fast", "info"}, 2, "usage_error", "qx3: unknown option --fast", false},
      {"missing file", "", {"program", at(dir, "missing.hex")}, 2, "file_error",
       "qx3: " + (at(dir, "missing.hex")) + ": cannot be opened", false},
      {"bad checksum", "", {"verify", at(dir, "bad.hex")}, 2, "file_error", "qx3: " + (at(dir, "bad.hex")) + ":2: bad checksum",
       false},
      {"no data", "", {"program", at(dir, "empty.hex")}, 2, "file_error",
       "qx3: " + at(dir, "empty.hex") + ": no data bytes", false},
      {"contradicting records", "", {"verify", at(dir, "twice.hex")}, 2, "file_error",
       "qx3: " + at(dir, "twice.hex") + ":2: address 0x0000 given 0x42 here and 0x41 at line 1", false},
      {"larger than the chip", "", {"program", at(dir, "big.bin")}, 2, "file_error",
       "qx3: " + (at(dir, "big.bin")) + ": data up to address 0x2000, beyond the 8192 bytes of a 2764", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The comma is added only when the row has options of its own, so that the list does not end
    // in an empty entry.
    options = "type=2764,pace=fast" + (r.sim_options.empty() ? "" : "," + r.sim_options);
    // Cleared for each row; otherwise the module of an earlier row would make the check at the end
    // of the loop pass or fail wrongly.
    module = nullptr;
    std::vector<std::string> args = r.args;
    args.insert(args.begin(), "--json");
    const run_result result = run(args);
    EXPECT_EQ(result.code, r.code);
    EXPECT_TRUE(has(result.out, std::string("\"result\":\"") + r.result + "\"")) << result.out;
    // A failure also gives exactly one JSON line on standard output and one message line on
    // stderr.
    EXPECT_EQ(count_lines(result.out), 1);
    EXPECT_EQ(count_lines(result.err), 1) << result.err;
    // rfind with position 0 can match only at the start, so this tests for a prefix. Rows whose
    // message ends in a newline fix the whole line, the others just its beginning.
    EXPECT_EQ(result.err.rfind(r.message, 0), 0u) << result.err;
    EXPECT_EQ(module != nullptr, r.module_used);
  }
}

// "bytes" counts what one step moved over the line: none for the module's
// own tests, and only what came through before a failure.
TEST_F(eprom_commands, bytes_counts_what_was_transferred) {
  // The data lies at 0x100 to 0x22B: block 0 is fill, and blocks 1 and 2 hold data.
  const std::string hex = hex_file(random_bytes(300, 5));
  // The comma at the end of each expected text closes the number, so that 256 cannot match the
  // start of a longer one. A read cut in its second block counts one block of 256. The stopped
  // program counts two, 512, as the fill block is included.
  struct row {
    const char* what;
    const char* sim_options;
    std::vector<std::string> args;
    int code;
    const char* bytes;
  } rows[] = {
      {"info", "", {"info"}, 0, "\"bytes\":0,"},
      {"the module's blank test", "", {"blank"}, 0, "\"bytes\":0,"},
      {"a whole read", "", {"read", "dest", at(dir, "x.bin")}, 0, "\"bytes\":8192,"},
      {"a read cut in its second block", "silent_after=400", {"read", "dest", at(dir, "x.bin")}, 4, "\"bytes\":256,"},
      {"a read with a wrong sum", "bad_sum=1", {"read", "dest", at(dir, "x.bin")}, 4, "\"bytes\":8192,"},
      // Block 0 is fill; block 1 is written whole before its sum disagrees.
      {"a program stopped at its first written block", "bad_sum=1", {"program", hex}, 4, "\"bytes\":512,"},
      {"a program", "", {"program", hex}, 0, "\"bytes\":8192,"},
      {"the MACH's blank test", "", {"mach", "blank"}, 0, "\"bytes\":0,"},
      {"a MACH read", "", {"mach", "read", at(dir, "x.jed")}, 0, "\"bytes\":4392,"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The first character tells whether there are options to add: it is the terminator when the
    // string is empty.
    options = std::string("type=2764,pace=fast") + (*r.sim_options ? "," : "") + r.sim_options;
    std::vector<std::string> args = r.args;
    args.insert(args.begin(), "--json");
    const run_result result = run(args);
    EXPECT_EQ(result.code, r.code) << result.err;
    EXPECT_TRUE(has(result.out, r.bytes)) << result.out;
  }
}

// Complements the exit code row for the same kind of file by looking at the log and at the chip.
TEST_F(eprom_commands, an_image_too_large_is_refused_before_anything_is_written) {
  write_file(at(dir, "big.bin"), std::string(8193, '\x55'));
  EXPECT_EQ(run({"program", at(dir, "big.bin")}).code, 2);
  // Neither of the two write commands may appear. The log is not empty, since the chip's type has
  // to be asked before the size can be judged.
  for (const std::string& command : log()) {
    EXPECT_NE(command.rfind("Yw", 0), 0u) << command;
    EXPECT_NE(command.rfind("Yo", 0), 0u) << command;
  }
  // J0 is still sent last, after the refusal, so the error path must not skip it.
  EXPECT_EQ(log().back(), "J0");
  EXPECT_EQ(destination(), std::vector<std::uint8_t>(8192, 0xFF));
}

TEST_F(eprom_commands, list_and_version_need_no_module) {
  run_result r = run({"list"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "2764     8192 bytes\n27128   16384 bytes\n27256   32768 bytes\nmach    15552 fuses (MACH 130/131)\n");
  r = run({"--json", "list"});
  // With --json the list is one object on one line, and the MACH entry has fuses where the EPROMs
  // have bytes.
  EXPECT_EQ(r.out, R"({"command":"list","chips":[{"name":"2764","bytes":8192},{"name":"27128","bytes":16384},)"
                   R"({"name":"27256","bytes":32768},{"name":"mach","fuses":15552}],"exit_code":0})" "\n");
  r = run({"--version"});
  EXPECT_EQ(r.code, 0);
  // QX3_VERSION is a string literal set by the build, joined here to the text around it.
  EXPECT_EQ(r.out, "qx3 " QX3_VERSION "\n");
  // Holds for all three runs above, since none of them may make a module.
  EXPECT_EQ(module, nullptr);
}

// Counts the log entries that start with either write command, Yw or Yo.
std::size_t writes_in(const std::vector<std::string>& log) {
  return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [](const std::string& command) {
    return command.starts_with("Yw") || command.starts_with("Yo");
  }));
}

// Each row gives the chip before and after the run. Where the run is refused the two are the same,
// and no write command may have been sent.
TEST_F(eprom_commands, program_writes_only_on_a_blank_chip_or_one_the_patch_reaches) {
  std::vector<std::uint8_t> bytes(256);
  // Bytes at even indexes are F0 and at odd ones 0F. The file has no 0xFF byte, so each of its
  // addresses needs some bits cleared.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = i % 2 ? 0x0F : 0xF0;
  const std::string hex = hex_file(bytes);
  const std::vector<std::uint8_t> blank(8192, 0xFF), programmed = chip_image(bytes);
  // Takes the chip by value and returns the changed copy, so blank and programmed stay as they are
  // for the other rows.
  auto with = [](std::vector<std::uint8_t> chip, std::vector<std::pair<std::size_t, std::uint8_t>> changes) {
    for (const auto& [address, value] : changes) chip[address] = value;
    return chip;
  };
  // Bits the image clears are already clear, others set: clearing reaches it.
  std::vector<std::uint8_t> reachable = blank;
  // Sets bit 0 on top of the image: F0 becomes F1, which clearing one bit turns into F0, while 0F
  // already has the bit and stays.
  for (std::size_t i = 0; i < bytes.size(); ++i) reachable[0x100 + i] = static_cast<std::uint8_t>(bytes[i] | 0x01);
  // An address outside the file. The patch must neither refuse it nor change it, so it is 0x12
  // afterwards too.
  reachable[0x1000] = 0x12;
  // Both addresses have odd offsets, where the file gives 0F. From 00 this would need four bits
  // set to 1. The message lists the addresses in rising order.
  const std::string cannot = "2 byte(s) of " + hex + " need a 0 bit of the chip made 1, which programming cannot do: "
                             "0x0103 (00 -> 0F), 0x0107 (00 -> 0F); nothing was written";
  struct row {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::uint8_t> before, after;
    int code;
    std::string err;  // the start of the stderr line
  } rows[] = {
      {"blank", {}, blank, programmed, 0, ""},
      {"not blank outside the file", {}, with(blank, {{0x1000, 0x00}}), with(blank, {{0x1000, 0x00}}), 1,
       "qx3: the destination EPROM is not blank; nothing was written"},
      {"not blank, unchecked", {"--no-blank-check"}, with(blank, {{0x1000, 0x00}}), with(programmed, {{0x1000, 0x00}}),
       0, ""},
      {"patch reaches", {"--patch"}, reachable, with(programmed, {{0x1000, 0x12}}), 0, ""},
      {"patch reaches from blank", {"--patch"}, blank, programmed, 0, ""},
      {"patch cannot", {"--patch"}, with(blank, {{0x103, 0x00}, {0x107, 0x00}}),
       with(blank, {{0x103, 0x00}, {0x107, 0x00}}), 1, "qx3: " + cannot},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Copies the field into the lambda, which then needs nothing from the row.
    prepare = [before = r.before](sim::module& m) { m.destination() = before; };
    std::vector<std::string> args = r.options;
    args.push_back(hex);
    // Gives the order program, options, file. Elsewhere the options stand before the command, so
    // this also shows that they are taken after it.
    args.insert(args.begin(), "program");
    const run_result result = run(args);
    EXPECT_EQ(result.code, r.code) << result.err;
    EXPECT_EQ(result.err.rfind(r.err, 0), 0u) << result.err;
    EXPECT_EQ(count_lines(result.err), r.code == 0 ? 0 : 1);
    // Compares the whole chip, so a change outside the file's bytes would show as well.
    EXPECT_TRUE(destination() == r.after);
    // The chip alone could not prove this: writing values that it already holds would leave it
    // unchanged.
    if (r.code != 0) {
      EXPECT_EQ(writes_in(log()), 0u);
    }
  }
}

TEST_F(eprom_commands, fill_past_the_chip_is_left_out_and_said) {
  // An image of 32768 bytes for a chip of 8192 leaves 24576 past its end. They are all 0xFF, which
  // is why the file is accepted and not refused as too large.
  std::string bytes(32768, '\xFF');
  const std::vector<std::uint8_t> data = random_bytes(300, 9);
  std::copy(data.begin(), data.end(), bytes.begin());
  write_file(at(dir, "converted.bin"), bytes);
  const run_result r = run({"program", at(dir, "converted.bin")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "; the file's 24576 bytes past the chip are all 0xFF and were left out\n")) << r.out;
  // The first 8192 bytes are on the chip: the 300 data bytes and the fill after them.
  EXPECT_EQ(as_text(destination()), bytes.substr(0, 8192));
}

TEST_F(eprom_commands, an_output_that_cannot_be_written_is_refused_before_the_module_is_looked_for) {
  // Serves twice: as a path component that is not a folder, and as an existing file whose content
  // must survive.
  write_file(at(dir, "file.bin"), "x");
  struct row {
    std::string path;
    const char* reason;
  } rows[] = {
      {at(dir, "missing/chip.bin"), "No such file or directory"},
      {dir.path().string(), "Is a directory"},
      {at(dir, "file.bin/chip.bin"), "Not a directory"},
      // sysfs takes no new file, as a read-only file system takes none.
      {"/sys/qx3-test.bin", "Permission denied"},
  };
  for (const row& r : rows) {
    // Both kinds of read are tried on each path, an EPROM read and a MACH read.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"read", "dest", r.path},
                                                   std::vector<std::string>{"--format", "jedec", "mach", "read", r.path}}) {
      // The second argument, dest or jedec, tells the two commands apart in a failure message.
      SCOPED_TRACE(r.path + " " + command[1]);
      // Cleared before each run, so that the check below speaks of this run alone.
      module = nullptr;
      const run_result result = run(command);
      EXPECT_EQ(result.code, 2);
      EXPECT_EQ(result.err, "qx3: " + r.path + ": cannot be written (" + r.reason + ")\n");
      // The output is tested first: the user learns of a bad path before a long read, not after
      // it.
      EXPECT_EQ(module, nullptr);
    }
  }
  EXPECT_EQ(test_support::read_file(at(dir, "file.bin")), "x");
}

}  // namespace
}  // namespace cli_test
