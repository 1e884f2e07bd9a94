// The options that change what a command does on the module: --no-verify,
// --dry-run, --expect, -v; and outputs that are streams, not files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/cli/qx3_fixture.h"
#include "tests/support/file_contents.h"

namespace cli_test {
namespace {

using test_support::write_file;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts log entries that begin with at least one of the prefixes. An entry matching several
// prefixes still counts once, because any_of only answers yes or no for it.
std::size_t commands_starting(const std::vector<std::string>& log, const std::vector<std::string>& prefixes) {
  return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& command) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return command.starts_with(p); });
  }));
}

// Adds one small input file to the shared fixture. Tests set options or prepare before calling
// run, then look at the result, the log and the destination chip.
class command_options : public qx3_fixture {
 protected:
  // The single data record puts 01 02 03 04 at 0x0010, so 0x13 holds 0x04. Its checksum is E2
  // because 04+10+01+02+03+04 is 0x1E and the two add up to 0x100. The file is written again on
  // each call, and its path is returned.
  std::string small_hex() {
    write_file(at(dir, "small.hex"), ":0400100001020304E2\n:00000001FF\n");
    return at(dir, "small.hex");
  }
};

// Runs the same command with and without the option, so that the absence of the read-back commands
// is compared with a run that does have them.
TEST_F(command_options, no_verify_reads_nothing_back) {
  for (const bool verify : {true, false}) {
    std::vector<std::string> args = {"program", small_hex()};
    if (!verify) args.insert(args.begin(), "--no-verify");
    const run_result r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(commands_starting(log(), {"Yr"}) > 0, verify);
    EXPECT_EQ(has(r.out, "without verifying"), !verify) << r.out;
    // Checked in both passes: leaving out the verification must not leave out the writing.
    EXPECT_EQ(destination()[0x13], 0x04);
  }
}

TEST_F(command_options, dry_run_reads_the_type_and_writes_nothing) {
  // A zero at address 0 makes the chip not blank. The program row still has to exit with 0,
  // although a real run without --no-blank-check refuses such a chip.
  prepare = [](sim::module& m) { m.destination()[0] = 0x00; };
  struct row {
    std::vector<std::string> args;
    int code;
    const char* out;
  } rows[] = {
      {{"program", small_hex()}, 0, "dry run of program: the module answers on COM1 with a 2764; nothing was written\n"},
      {{"read", "dest", at(dir, "back.bin")}, 0, "dry run of read: the module answers on COM1 with a 2764; nothing was written\n"},
      {{"mach", "erase"}, 0, "dry run of mach erase: the module answers on COM1; nothing was written\n"},
      {{"copy"}, 0, "dry run of copy: the module answers on COM1 with a 2764; nothing was written\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args[0]);
    std::vector<std::string> args = r.args;
    args.insert(args.begin(), "--dry-run");
    const run_result result = run(args);
    EXPECT_EQ(result.code, r.code) << result.err;
    EXPECT_EQ(result.out, r.out);
    // The text in r.out shows that the module was asked, while no command of these three groups
    // may be in the log. This also covers mach erase, whose effect the destination bytes would not
    // show.
    EXPECT_EQ(commands_starting(log(), {"Y", "X", "Z"}), 0u);
    EXPECT_EQ(destination()[0], 0x00);
  }
  // The read row names this file, so a dry run must not leave even an empty one behind.
  EXPECT_FALSE(std::filesystem::exists(at(dir, "back.bin")));
}

// The rows cover both spellings of the option, with a space and with '='. The fourth row is
// refused because command and option contradict each other, whatever chip is in the module; the
// others depend on the type set for the row.
TEST_F(command_options, expect_refuses_another_chip_before_anything_is_sent) {
  struct row {
    const char* type;
    std::vector<std::string> args;
    int code;
    std::string err;
  } rows[] = {
      {"2764", {"--expect", "2764", "program", small_hex()}, 0, ""},
      {"27128", {"--expect=2764", "program", small_hex()}, 1,
       "qx3: the module reports a 27128, not the 2764 that --expect names\n"},
      {"27256", {"--expect", "mach", "blank"}, 1, "qx3: the module reports a 27256, not the mach that --expect names\n"},
      {"2764", {"--expect", "27256", "mach", "blank"}, 1,
       "qx3: the MACH commands work on the MACH, not the 27256 that --expect names\n"},
      {"2764", {"--expect", "mach", "mach", "blank"}, 0, ""},
  };
  for (const row& r : rows) {
    // Uses the second and third arguments, so a row needs at least three.
    SCOPED_TRACE(r.args[1] + " " + r.args[2]);
    // The simulated type changes from row to row and has to be set before run.
    options = std::string("pace=fast,type=") + r.type;
    std::vector<std::string> args = r.args;
    args.insert(args.begin(), "--json");
    const run_result result = run(args);
    EXPECT_EQ(result.code, r.code);
    EXPECT_EQ(result.err, r.err);
    if (r.code != 0) {
      EXPECT_TRUE(has(result.out, "\"result\":\"wrong_chip\"")) << result.out;
      // A refusal must come before the blank test and the writing, so none of their commands may
      // be logged.
      EXPECT_EQ(commands_starting(log(), {"Yb", "Yw", "Yo", "Zb"}), 0u);
    }
  }
}

TEST_F(command_options, verbose_traces_the_line_on_stderr) {
  for (const bool verbose : {false, true}) {
    // The plain run comes first and shows that the trace is absent without -v; the second shows it
    // is there.
    const run_result r = verbose ? run({"-v", "info"}) : run({"info"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(has(r.err, " COM1 PC->line 4A J\n"), verbose) << r.err.substr(0, 400);
    // 4A is the ASCII code of J. The same byte is expected once in each direction, so a trace that
    // showed only what is sent would fail here.
    EXPECT_EQ(has(r.err, " COM1 line->PC 4A J\n"), verbose);
  }
}

TEST_F(command_options, an_output_that_is_standard_output_gets_the_image_alone) {
  prepare = [](sim::module& m) {
    // The pattern runs 0, 3, 6 and wraps at 256: byte 86 is 258 - 256 = 2. Since 3 is odd, 256
    // consecutive bytes hold each value once.
    for (std::size_t i = 0; i < m.destination().size(); ++i) m.destination()[i] = static_cast<std::uint8_t>(i * 3);
  };
  // A link the test makes itself to this process's standard output, which
  // the capture has made a regular file: replacing the file would lose it.
  unsigned sum = 0;
  // Computed apart from the program's own checksum. The 8192 bytes are 32 rounds of 0 to 255, each
  // adding up to 32640, so the sum is 0xFF000 and its low 16 bits print as F000.
  for (unsigned i = 0; i < 8192; ++i) sum += (i * 3) & 0xFF;
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%04X", sum & 0xFFFF);
  const std::string link = at(dir, "out");
  ASSERT_EQ(::symlink("/proc/self/fd/1", link.c_str()), 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"read", "dest", "-"},
                                              std::vector<std::string>{"read", "dest", link}}) {
    SCOPED_TRACE(args.back());
    const run_result r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // An exact comparison: a summary line mixed into the output would damage the image, which is
    // why that line is expected on stderr below.
    EXPECT_EQ(r.out, std::string(destination().begin(), destination().end()));
    // Only "-" is called standard output in the message; the link is named by its path.
    const std::string named = args.back() == "-" ? "standard output" : args.back();
    EXPECT_EQ(r.err, "read the destination EPROM (2764, 8192 bytes, checksum " + std::string(checksum) + ") into " +
                         named + "\n");
  }
  struct stat info;
  // lstat looks at the link itself. stat would follow it and could not tell whether the link had
  // been replaced by a file.
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // With "-" there is no extension to choose a format by, so it is given. The expected record has
  // 0x10 bytes at address 0000, type 00, and data from 00 to 2D, which is 15 * 3.
  const run_result hex = run({"--format", "hex", "read", "dest", "-"});
  ASSERT_EQ(hex.code, 0) << hex.err;
  EXPECT_TRUE(hex.out.starts_with(":10000000000306090C0F1215181B1E2124272A2D")) << hex.out.substr(0, 60);
}

TEST_F(command_options, standard_input_needs_its_format) {
  const run_result r = run({"program", "-"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "qx3: standard input: its format is not known; give --format hex|srec|bin\n");
  // No module was made: the missing format is found from the arguments alone.
  EXPECT_EQ(module, nullptr);
}

}  // namespace
}  // namespace cli_test
