// Virtual chips backed by files: created blank when missing, written back
// after every change, found again by the next module.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/simulator/sim_test_support.h"
#include "tests/support/scratch_folder.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

class sim_chip_files_test : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return (dir / name).string(); }
  // Names no type, so a test that needs a certain chip size puts its own type= in front; without
  // one the destination holds 32768 bytes.
  std::string options() const {
    return "pace=fast,source=" + path("src.bin") + ",dest=" + path("dst.bin") +
           ",mach=" + path("mach.bin");
  }
  // A file that cannot be opened reads as an empty string, so a missing file and an empty one look
  // the same here.
  std::string contents(const char* name) const {
    std::ifstream file(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  test_support::scratch_folder scratch{"sim_chips_"};
  // Must stay declared after scratch: members are initialised in the order of declaration, and
  // this one is taken from it.
  const fs::path dir = scratch.path();
};

TEST_F(sim_chip_files_test, missing_files_are_created_blank) {
  sim_test::pc_side pc("type=27128," + options());
  EXPECT_EQ(contents("src.bin"), std::string(16384, '\xFF'));
  EXPECT_EQ(contents("dst.bin"), std::string(16384, '\xFF'));
  // 4392 fuse bytes, blank at 0x0F, then one byte for the protection, 0 while unprotected: 4393 in
  // all.
  EXPECT_EQ(contents("mach.bin"), std::string(4392, '\x0F') + '\0');
}

TEST_F(sim_chip_files_test, changes_are_written_back_and_found_next_run) {
  {
    sim_test::pc_side pc(options());
    // Narrowed after the module has created the file, so the check further down shows that a
    // write-back keeps the mode it finds.
    fs::permissions(path("dst.bin"), fs::perms::owner_read | fs::perms::owner_write);
    // The count is sent high byte first: 0x0100 programs 256 bytes with 0x00, then 0x0002 writes
    // 0x12 and 0x34 right behind them, at 256 and 257. The s suffix keeps the zero bytes in the
    // strings.
    pc.send("M0"s + "Yo\x01\x00\x00"s + "Yw\x00\x02\x12\x34"s);
    std::string after_program = contents("dst.bin");
    EXPECT_EQ(after_program.substr(0, 258), std::string(256, '\0') + "\x12\x34");
    EXPECT_EQ(fs::status(path("dst.bin")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    std::string map(4392, '\x0F');
    map[100] = 0x05;
    pc.send("Zw" + map + "Zp1");
    EXPECT_EQ(contents("mach.bin"), map + '\x01');
  }
  sim_test::pc_side again(options());
  EXPECT_EQ(again.m->destination()[256], 0x12);
  // 258 is the first byte after the two written ones, so it is still blank.
  EXPECT_EQ(again.m->destination()[258], 0xFF);
  // The file holds the fuses row after row, 72 to a row: offset 100 is 1 * 72 + 28.
  EXPECT_EQ(again.m->mach_fuses()[1][28], 0x05);
  EXPECT_TRUE(again.m->mach_protected());
}

TEST_F(sim_chip_files_test, unusable_files_are_refused_and_left_as_they_are) {
  struct row {
    std::string options;
    const char* file;  // the refused file, nullptr when there is none
    std::string message;
  };
  // One byte more than a 2764 holds, the smallest excess that must be refused.
  std::ofstream(path("big.bin"), std::ios::binary) << std::string(8193, 'x');
  std::ofstream(path("short.bin"), std::ios::binary) << "abc";
  std::ofstream(path("empty.bin"), std::ios::binary);
  std::ofstream(path("short.mach"), std::ios::binary) << std::string(100, 'x');
  // None of these may be opened for reading: a FIFO or a terminal would
  // block the start, /dev/zero would be read until memory runs out.
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", path("zero_link"));
  // Held open until the rows are done, since the path from ptsname lasts only as long as this
  // side. O_NOCTTY keeps it from becoming the controlling terminal of the test.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // Both calls return 0 on success, so the combined value is 0 only when both worked.
  ASSERT_EQ(grantpt(terminal) | unlockpt(terminal), 0);
  const std::string terminal_path = ptsname(terminal);
  const std::string not_regular = " n'est pas un fichier ordinaire";
  // A row without type= expects the default size of 32768. In the last row the literal is split
  // after \xA9 because the c of "criture" would otherwise be read as another hex digit.
  const row rows[] = {
      {"source=" + path("pipe"), nullptr, "source : " + path("pipe") + not_regular},
      {"dest=/dev/zero", nullptr, "dest : /dev/zero" + not_regular},
      {"mach=/dev/null", nullptr, "mach : /dev/null" + not_regular},
      {"source=" + path("zero_link"), nullptr, "source : " + path("zero_link") + not_regular},
      {"dest=" + terminal_path, nullptr, "dest : " + terminal_path + not_regular},
      {"type=2764,source=" + path("big.bin"), "big.bin",
       "source : le fichier " + path("big.bin") + " a 8193 octets au lieu de 8192"},
      {"dest=" + path("short.bin"), "short.bin",
       "dest : le fichier " + path("short.bin") + " a 3 octets au lieu de 32768"},
      {"dest=" + path("empty.bin"), "empty.bin",
       "dest : le fichier " + path("empty.bin") + " a 0 octets au lieu de 32768"},
      {"mach=" + path("short.mach"), "short.mach",
       "mach : le fichier " + path("short.mach") + " a 100 octets au lieu de 4393"},
      {"dest=" + dir.string(), nullptr, "dest : " + dir.string() + " est un dossier"},
      {"source=" + path("big.bin") + "/s.bin", nullptr,
       "source : lecture impossible de " + path("big.bin") + "/s.bin"},
      {"dest=" + path("no/such/dir/d.bin"), nullptr,
       "dest : \xC3\xA9" "criture impossible de " + path("no/such/dir/d.bin")},
  };
  for (const auto& r : rows) {
    std::string before = r.file ? contents(r.file) : "";
    sim::options opts;
    auto refused = sim::parse_options(r.options, opts);
    // The option text itself is well formed; the refusal has to come from create(), which looks at
    // the files.
    ASSERT_FALSE(refused) << *refused;
    std::unique_ptr<sim::module> m;
    EXPECT_EQ(sim::module::create(opts, m), std::optional<std::string>(r.message)) << r.options;
    EXPECT_EQ(m, nullptr) << r.options;
    if (r.file) {
      EXPECT_EQ(contents(r.file), before) << r.options;
    }
  }
  close(terminal);
}

// A link is followed to the regular file it names, both ways; a link planted
// where a temporary could be named is never written through.
TEST_F(sim_chip_files_test, links_lead_to_the_chip_file_and_planted_links_are_not_followed) {
  std::ofstream(path("victim"), std::ios::binary) << "keep";
  std::ofstream(path("real.bin"), std::ios::binary) << std::string(8192, '\x55');
  fs::create_symlink(path("real.bin"), path("link.bin"));
  // Both names get a trap, as a temporary could be named after the link or after its target. The
  // module runs inside this process, so getpid() gives the number it would use.
  for (const char* planted : {"link.bin", "real.bin"})
    fs::create_symlink(path("victim"), path(planted) + ".tmp" + std::to_string(getpid()));
  {
    sim_test::pc_side pc("pace=fast,type=2764,dest=" + path("link.bin"));
    EXPECT_EQ(pc.m->destination()[0], 0x55);
    pc.send("M0"s + "Yo\x01\x00\x00"s);
    EXPECT_EQ(pc.take_all(), "M0OKYo\x01\x00\x00OK"s);
  }
  // Renaming a new file onto link.bin would have replaced the link by a regular file.
  EXPECT_TRUE(fs::is_symlink(path("link.bin")));
  EXPECT_TRUE(contents("real.bin") == std::string(256, '\0') + std::string(8192 - 256, '\x55'));
  EXPECT_EQ(contents("victim"), "keep");
}

// A write that fails half-way (here: the file size limit, as a full disk
// would) leaves the previous content whole and no temporary file behind.
TEST_F(sim_chip_files_test, failed_write_keeps_the_previous_content) {
  sim_test::pc_side pc(options());
  pc.send("M0"s + "Yo\x01\x00\x00"s);
  pc.take_all();
  const std::string programmed = contents("dst.bin");
  ASSERT_EQ(programmed.substr(0, 257), std::string(256, '\0') + '\xFF');

  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Below the 32768 bytes of dst.bin, so the write stops part of the way. Only the soft limit is
  // lowered, which lets the process raise it again afterwards.
  small.rlim_cur = 1000;
  // Must come before the limit is set: by default SIGXFSZ kills the process, while ignored it lets
  // the write fail with an error.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  pc.send("Yo\x01\x00\x00"s);
  // Put back before anything is checked, as the limit holds for every file this process writes.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  // The chip itself took the block; only its file could not follow.
  EXPECT_EQ(pc.take_all(), "Yo\x01\x00\x00OK"s);
  // The second block follows the first and covers 256 to 511, so its last byte shows that the
  // whole block reached the chip.
  EXPECT_EQ(pc.m->destination()[511], 0x00);
  const std::string after = contents("dst.bin");
  EXPECT_TRUE(after == programmed) << "dst.bin now holds " << after.size() << " bytes";
  // The client still got its OK, so the failure is reported through store_error(), which must name
  // the file.
  EXPECT_NE(pc.m->store_error().find(path("dst.bin")), std::string::npos) << pc.m->store_error();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // A directory is listed in no fixed order; a temporary left behind would show up as a fourth
  // name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dst.bin", "mach.bin", "src.bin"}));
}

}  // namespace
