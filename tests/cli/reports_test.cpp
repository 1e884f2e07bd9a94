// What qx3 tells: nothing at all with --quiet when a command succeeds.
#include "buffer/buffer_files.h"
#include "cli/output_file.h"
#include "tests/cli/qx3_fixture.h"
#include "tests/support/file_contents.h"

namespace cli_test {
namespace {

using test_support::write_file;

// Runs the commands in turn with --quiet and expects exit code 0 and nothing on stdout or stderr.
// The source, dest and mach files named in options carry the chips' state from one run to the
// next, so the order counts: verify follows its program, the blank checks come before copying or
// after the erase, and protect is the last MACH command.
class reports : public qx3_fixture {};

TEST_F(reports, quiet_prints_nothing_when_any_command_succeeds) {
  options = "type=2764,pace=fast,source=" + at(dir, "source.bin") + ",dest=" + at(dir, "dest.bin") +
            ",mach=" + at(dir, "mach.fus");
  write_file(at(dir, "image.bin"), std::string(300, '\x5A'));
  erase_fuse_map();
  // One cell that differs from the erased map gives the design something to program and verify.
  the_program().fuse_map[3][4] = 0x05;
  command_output design;
  ASSERT_EQ(open_output(at(dir, "design.jed"), design), std::nullopt);
  ASSERT_EQ(finish_output_with(design, [](int handle) { return write_jedec_handle(handle, {}); }), std::nullopt);
  const std::vector<std::vector<std::string>> commands = {
      {"info"},
      {"blank"},
      {"copy"},
      {"program", at(dir, "image.bin")},
      {"verify", at(dir, "image.bin")},
      {"read", "dest", at(dir, "back.hex")},
      {"read", "source", at(dir, "source.s19")},
      {"mach", "program", at(dir, "design.jed")},
      {"mach", "verify", at(dir, "design.jed")},
      {"mach", "read", at(dir, "back.jed")},
      {"mach", "erase"},
      {"mach", "blank"},
      {"mach", "protect"},
      {"convert", at(dir, "design.jed"), at(dir, "design.bin")},
  };
  // Taken by value, because --quiet is inserted in front of the command's name.
  for (std::vector<std::string> args : commands) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    args.insert(args.begin(), "--quiet");
    const run_result r = run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace cli_test
