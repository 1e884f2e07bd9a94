// DOS file services and the drive table.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <optional>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/machine.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_faults.h"
#include "tests/support/scratch_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Drives the DOS file calls with names such as D:\X.BIN and checks what they did on the host side,
// through std::filesystem and the test_support helpers. SetUp maps D: to the fixture's scratch
// folder, so expected host paths are built from root. The tests first settle how a name becomes a
// host path, then how handles read, write and close, then what must be refused. Failed calls
// return -1, and several tests read file_error() next for the reason.
class files_test : public ::testing::Test {
 protected:
  void SetUp() override {
    map_drive('D', root);
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the D: mapping is gone before
    // its folder.
    reset_machine();
  }
  test_support::scratch_folder scratch{"ormek_files_"};
  // Must stay below scratch: members are initialized in declaration order, and this one reads
  // scratch.path().
  const std::string root = scratch.path().string();
};

TEST_F(files_test, drive_names_map_through_the_table) {
  struct row {
    const char* name;
    std::optional<std::string> path;
  } rows[] = {
      {"D:\\ORMEK\\X.BIN", root + "/ORMEK/X.BIN"},
      {"d:\\a\\b", root + "/a/b"},
      {"D:X.BIN", root + "/X.BIN"},
      {"D:\\", root},
      {"Q:\\X.BIN", std::nullopt},
  };
  // The drive letter matches in either case, D:X.BIN without a backslash resolves to the root
  // here, and the unmapped Q: gives no path at all.
  for (const row& r : rows) EXPECT_EQ(host_path(r.name), r.path) << r.name;
}

TEST_F(files_test, existing_files_are_found_whatever_the_case_of_the_name) {
  // Mixed case on disk shows that each part of a name is matched by itself: ormek finds Ormek,
  // while NEW.BIN finds nothing and is kept as typed.
  fs::create_directories(root + "/Ormek/Sub");
  test_support::write_file(root + "/Ormek/Sub/DEMO.BIN", "x");
  struct row {
    const char* name;
    std::string path;
  } rows[] = {
      {"D:\\ORMEK\\SUB\\DEMO.BIN", root + "/Ormek/Sub/DEMO.BIN"},
      {"d:\\ormek\\sub\\demo.bin", root + "/Ormek/Sub/DEMO.BIN"},
      {"D:\\ormek\\NEW.BIN", root + "/Ormek/NEW.BIN"},  // a new file keeps its name
      {"D:\\NOPE\\sub\\x", root + "/NOPE/sub/x"},       // nothing matches from NOPE on
  };
  for (const row& r : rows) EXPECT_EQ(host_path(r.name), r.path) << r.name;
}

TEST_F(files_test, default_table_has_c_as_home_and_nothing_else) {
  // Throws away the D: that SetUp mapped, so the default table is what gets tested.
  reset_machine();
  const char* home = std::getenv("HOME");
  if (home && *home) {
    EXPECT_EQ(drive_folder('C'), std::optional<std::string>(home));
  }
  EXPECT_FALSE(drive_folder('D'));
  // An empty folder takes the drive out of the table; asking for 'c' also shows that lookup
  // ignores the letter's case.
  map_drive('C', "");
  EXPECT_FALSE(drive_folder('c'));
}

TEST_F(files_test, write_read_seek_length_round_trip) {
  int h = file_open("D:\\DATA.BIN", OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE | OPEN_BINARY);
  ASSERT_GE(h, 0);
  // 12 bytes: 5 for hello, 2 for the line end, 5 for world. The length and offsets below rest on
  // this count.
  EXPECT_EQ(file_write(h, "hello\r\nworld", 12), 12);
  EXPECT_EQ(file_close(h), 0);
  h = file_open("D:\\DATA.BIN", OPEN_READ | OPEN_BINARY);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_length(h), 12);
  EXPECT_EQ(file_seek(h, 7, SEEK_FROM_START), 7);
  // Zero filled, so the 5 bytes read are followed by a terminator when the buffer is turned into a
  // string.
  char buffer[16] = {};
  EXPECT_EQ(file_read(h, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer), "world");
  // At the end of the file a read returns 0, which keeps it apart from the -1 of a failure.
  EXPECT_EQ(file_read(h, buffer, sizeof buffer), 0);
  // Two back from 12 is 10, and one on from there is 11: a seek returns the new offset from the
  // start.
  EXPECT_EQ(file_seek(h, -2, SEEK_FROM_END), 10);
  EXPECT_EQ(file_seek(h, 1, SEEK_FROM_CURRENT), 11);
  file_close(h);
  // Truncate empties, plain write keeps.
  h = file_open("D:\\DATA.BIN", OPEN_WRITE);
  // Without OPEN_TRUNCATE the write starts at offset 0 and replaces one byte, so hello becomes
  // Jello and the rest stays.
  file_write(h, "J", 1);
  file_close(h);
  EXPECT_EQ(test_support::read_file(root + "/DATA.BIN"), "Jello\r\nworld");
  h = file_open("D:\\DATA.BIN", OPEN_WRITE | OPEN_TRUNCATE);
  EXPECT_EQ(file_length(h), 0);
  file_close(h);
}

TEST_F(files_test, failures) {
  EXPECT_EQ(file_open("D:\\MISSING.BIN", OPEN_READ), -1);
  // OPEN_CREATE does not help here, since Q: has no folder to create the file in.
  EXPECT_EQ(file_open("Q:\\X.BIN", OPEN_READ | OPEN_WRITE | OPEN_CREATE), -1);
  ASSERT_EQ(make_directory("D:\\SUB"), 0);
  EXPECT_EQ(make_directory("D:\\SUB"), -1);
  EXPECT_EQ(file_open("D:\\SUB", OPEN_READ), -1);
  EXPECT_EQ(file_open("D:\\SUB", OPEN_READ_WRITE), -1);
  EXPECT_EQ(file_delete("D:\\MISSING.BIN"), -1);
  EXPECT_EQ(file_write(-1, "x", 1), -1);
  // The handle is refused even though a count of 0 leaves nothing to read.
  EXPECT_EQ(file_read(-1, nullptr, 0), -1);
  EXPECT_EQ(file_length(-1), -1);
}

TEST_F(files_test, existence_creation_mode_and_delete) {
  EXPECT_TRUE(file_exists("D:\\"));
  EXPECT_FALSE(file_exists("D:\\NEW.TXT"));
  // The mode of a new file depends on the process's umask, so it is pinned for the one call: 0666
  // without 022 gives the 0644 expected below. The old mask is put back at once because it is
  // shared by the whole process.
  mode_t old = umask(022);
  int h = file_open("D:\\NEW.TXT", OPEN_READ_WRITE | OPEN_CREATE);
  umask(old);
  ASSERT_GE(h, 0);
  file_close(h);
  EXPECT_TRUE(file_exists("D:\\NEW.TXT"));
  EXPECT_EQ(fs::status(root + "/NEW.TXT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(file_delete("D:\\NEW.TXT"), 0);
  EXPECT_FALSE(file_exists("D:\\NEW.TXT"));
  // A leading slash means the root of the current drive or, outside every drive, the current
  // folder, so a host path is not taken as it stands.
  EXPECT_FALSE(file_exists("/dev/null"));
}

// The current folder for the life of the object.
class in_folder {
 public:
  // before_ is initialized ahead of the body, so it holds the old folder by the time the current
  // one changes.
  explicit in_folder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~in_folder() { fs::current_path(before_); }

 private:
  fs::path before_;
};

TEST_F(files_test, dos_names_reach_the_host_paths_a_dos_user_expects) {
  fs::create_directories(root + "/WORK/SUB");
  fs::create_directories(root + "/A/B");
  // The literal is split after \xA9 because a hex escape takes every hex digit that follows, and
  // the e of "es" is one. The three spellings of case.bin can only exist side by side on a
  // case-sensitive file system.
  for (const char* name : {"WORK/donn\xC3\xA9" "es.bin", "WORK/Case.bin", "WORK/CASE.BIN", "WORK/case.BIN"})
    test_support::write_file(root + "/" + name, "x");
  in_folder work(root + "/WORK");
  const std::string w = root + "/WORK";
  // Byte E9 stands for U+00E9, which is C3 A9 in UTF-8; C9 is its capital, so both reach the same
  // file. cASE.bin fits three files, and CASE.BIN sorts first because capitals come before small
  // letters.
  struct row {
    const char* name;
    std::optional<std::string> path;
  } rows[] = {
      {"SUB\\IN.BIN", w + "/SUB/IN.BIN"},
      {"sub/in.bin", w + "/SUB/in.bin"},
      {"\\TOP.BIN", root + "/TOP.BIN"},                 // the root of the current folder's drive
      {"..\\..\\..\\UP.BIN", root + "/UP.BIN"},       // ".." stops at the drive's root
      {"D:\\..\\outside", root + "/outside"},
      {"D:\\a\\.\\b\\\\c.bin", root + "/A/B/c.bin"},  // dots, repeated separators, case
      {"donn\xE9" "es.bin", w + "/donn\xC3\xA9" "es.bin"},  // code page bytes to UTF-8
      {"DONN\xC9" "ES.BIN", w + "/donn\xC3\xA9" "es.bin"},
      {"NEW\xE0.BIN", w + "/NEW\xC3\xA0.BIN"},
      {"case.BIN", w + "/case.BIN"},  // the exact spelling wins
      {"cASE.bin", w + "/CASE.BIN"},  // else the first in sorted order
      {"A*B", std::nullopt},
      {"A?B", std::nullopt},
      {"A\"B", std::nullopt},
      {"A<B", std::nullopt},
      {"A>B", std::nullopt},
      {"A|B", std::nullopt},
      {"SUB\\A:B", std::nullopt},
      {"D:\\A:B", std::nullopt},
      {"TAB\tX", std::nullopt},
      {"\x85X.BIN", std::nullopt},
  };
  for (const row& r : rows) EXPECT_EQ(host_path(r.name), r.path) << r.name;
  // The calls that create things must refuse these names too, not just host_path().
  for (const char* refused : {"A*B", "SUB\\A:B", "TAB\tX"}) {
    EXPECT_EQ(file_open(refused, OPEN_WRITE | OPEN_CREATE), -1) << refused;
    EXPECT_EQ(make_directory(refused), -1) << refused;
  }
  EXPECT_TRUE(file_exists("DONN\xC9" "ES.BIN"));
}

TEST_F(files_test, outside_every_drive_the_current_folder_is_the_root) {
  // No drive is mapped to this second folder, unlike the fixture's own.
  test_support::scratch_folder scratch_folder("ormek_nodrive_");
  const std::string folder = scratch_folder.path().string();
  {
    // The inner scope puts the old current folder back before scratch_folder is destroyed.
    in_folder there(folder);
    EXPECT_EQ(host_path("\\X.BIN"), folder + "/X.BIN");
    EXPECT_EQ(host_path("..\\X.BIN"), folder + "/X.BIN");
    EXPECT_EQ(host_path("/etc/passwd"), folder + "/etc/passwd");
  }
}

TEST_F(files_test, a_write_replaces_the_file_only_when_closed_whole) {
  test_support::write_file(root + "/OLD.BIN", "old contents");
  // Taken before the write, so that any extra entry left in the folder shows up as a difference
  // later.
  const auto names = test_support::names_in(root);
  int h = file_open("D:\\OLD.BIN", OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "new", 3), 3);
  EXPECT_EQ(test_support::read_file(root + "/OLD.BIN"), "old contents") << "untouched while written";
  EXPECT_EQ(test_support::names_in(root), names) << "the new file has no name yet";
  // Discarding ends the write without giving the new contents the file's name.
  file_discard(h);
  EXPECT_EQ(test_support::read_file(root + "/OLD.BIN"), "old contents");

  EXPECT_EQ(file_write(-5, "x", 1), -1);

  h = file_open("D:\\OLD.BIN", OPEN_WRITE | OPEN_TRUNCATE);
  EXPECT_EQ(file_write(h, "new", 3), 3);
  // The close is the step that puts the new contents in place, so its result tells whether the
  // write took effect.
  EXPECT_EQ(file_close(h), 0);
  EXPECT_EQ(test_support::read_file(root + "/OLD.BIN"), "new");
  EXPECT_EQ(test_support::names_in(root), names);
  EXPECT_EQ(file_open("D:\\ABSENT.BIN", OPEN_WRITE), -1) << "no creation without OPEN_CREATE";
  EXPECT_EQ(file_error(), FILE_NOT_FOUND);
}

TEST_F(files_test, a_refused_rename_or_a_file_that_may_not_change_keeps_the_old_file) {
  test_support::write_file(root + "/OLD.BIN", "old contents");
  const auto names = test_support::names_in(root);
  int h = file_open("D:\\OLD.BIN", OPEN_WRITE | OPEN_TRUNCATE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "new", 3), 3);
  {
    // The flag goes on the folder after the file was opened and written, so the close is the first
    // step that can fail.
    test_support::immutable_entry frozen(root);
    if (!frozen.applied()) {
      // The skip leaves the test, so the open handle is given up first.
      file_discard(h);
      GTEST_SKIP() << "the immutable flag cannot be set on " << root << " (needs root and a file system that has it)";
    }
    EXPECT_EQ(file_close(h), -1) << "the rename is refused";
    EXPECT_EQ(test_support::read_file(root + "/OLD.BIN"), "old contents");
  }
  EXPECT_EQ(test_support::names_in(root), names);
  {
    // A file that may not be written is kept, though its folder would let
    // a new file take its name.
    test_support::immutable_entry frozen(root + "/OLD.BIN");
    ASSERT_TRUE(frozen.applied()) << "the flag that its folder took";
    // Here the refusal comes at the open, before any data is written.
    EXPECT_EQ(file_open("D:\\OLD.BIN", OPEN_WRITE | OPEN_TRUNCATE), -1);
    EXPECT_EQ(file_error(), ACCESS_DENIED);
  }
  EXPECT_EQ(test_support::read_file(root + "/OLD.BIN"), "old contents");
}

TEST_F(files_test, a_program_killed_while_it_writes_leaves_the_old_file_and_nothing_else) {
  test_support::write_file(root + "/OLD.BIN", "old contents");
  const auto names = test_support::names_in(root);
  // SIGKILL cannot be caught, so no cleanup code can run in the child; SIGINT could be handled,
  // yet must leave the same result.
  for (int signal_number : {SIGKILL, SIGINT}) {
    pid_t child = fork();
    if (child == 0) {
      int h = file_open("D:\\OLD.BIN", OPEN_WRITE | OPEN_TRUNCATE);
      file_write(h, "half of the new", 15);
      // An ignored or handled SIGINT would let the child live on; the default action ends it.
      std::signal(SIGINT, SIG_DFL);
      kill(getpid(), signal_number);
      // Reached only if the signal did not end the child. The parent then sees a normal exit and
      // fails the check, and the child never runs on into the rest of the test program.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
    EXPECT_EQ(test_support::read_file(root + "/OLD.BIN"), "old contents");
    EXPECT_EQ(test_support::names_in(root), names);
  }
}

TEST_F(files_test, nothing_is_written_in_a_folder_outside_the_drive) {
  test_support::scratch_folder scratch_outside("ormek_outside_");
  const std::string outside = scratch_outside.path().string();
  fs::create_directory_symlink(outside, root + "/LINKDIR");
  EXPECT_EQ(file_open("D:\\LINKDIR\\X.BIN", OPEN_WRITE | OPEN_CREATE), -1);
  EXPECT_EQ(file_error(), ACCESS_DENIED);
  EXPECT_EQ(make_directory("D:\\LINKDIR\\SUB"), -1);
  test_support::write_file(outside + "/KEEP.BIN", "keep");
  EXPECT_EQ(file_delete("D:\\LINKDIR\\KEEP.BIN"), -1);
  // Proves three refusals at once: X.BIN and SUB were not made, and KEEP.BIN was not deleted.
  EXPECT_EQ(test_support::names_in(outside), std::vector<std::string>{"KEEP.BIN"});
  // Nor is anything read through it: the file is not there for the drive.
  EXPECT_EQ(file_open("D:\\LINKDIR\\KEEP.BIN", OPEN_READ), -1);
  EXPECT_EQ(file_error(), FILE_NOT_FOUND);
  // file_error() reports a plain missing file, while file_failure() still tells that a link led
  // outside.
  EXPECT_EQ(file_failure(), file_reason::LINK_OUTSIDE);
  EXPECT_FALSE(file_exists("D:\\LINKDIR\\KEEP.BIN"));
}

TEST_F(files_test, a_sibling_folder_whose_name_starts_with_the_roots_is_outside_the_drive) {
  // D: is <scratch>/root; <scratch>/root2 beside it has the root's name as
  // its prefix.
  const std::string drive = root + "/root", sibling = root + "/root2";
  fs::create_directories(drive);
  fs::create_directories(sibling);
  // Replaces the mapping from SetUp, so that the sibling lies outside D: but still inside the
  // scratch folder. A bare prefix comparison of the two paths would take root2 for a part of root.
  map_drive('D', drive);
  test_support::write_file(sibling + "/KEEP.BIN", "keep");
  fs::create_directory_symlink(sibling, drive + "/LINKDIR");
  fs::create_symlink(sibling + "/KEEP.BIN", drive + "/LINK.BIN");

  EXPECT_EQ(file_open("D:\\LINKDIR\\X.BIN", OPEN_WRITE | OPEN_CREATE), -1);
  EXPECT_EQ(file_error(), ACCESS_DENIED);
  EXPECT_EQ(make_directory("D:\\LINKDIR\\SUB"), -1);
  EXPECT_EQ(file_delete("D:\\LINKDIR\\KEEP.BIN"), -1);
  // A link to a file outside is replaced itself, never written through.
  int h = file_open("D:\\LINK.BIN", OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "new", 3), 3);
  EXPECT_EQ(file_close(h), 0);
  // The new contents went to the name in the drive, so the link's former target is unchanged.
  EXPECT_EQ(test_support::read_file(sibling + "/KEEP.BIN"), "keep");
  EXPECT_EQ(test_support::names_in(sibling), std::vector<std::string>{"KEEP.BIN"});
}

TEST_F(files_test, entries_that_are_no_regular_file_are_never_opened) {
  using test_support::special_kind;
  // Collects the kinds that could not be made, so the others are still tested before the skip
  // reports them.
  std::string unmade;
  for (special_kind kind : {special_kind::FIFO, special_kind::DEVICE, special_kind::SOCKET, special_kind::DIRECTORY}) {
    const std::string path = root + "/ODD";
    if (!test_support::make_special(path, kind)) {
      unmade += std::string(" ") + test_support::special_name(kind);
      continue;
    }
    // The braces around OPEN_READ convert it to unsigned, as the list needs one element type. The
    // flags cover plain reading, creating and replacing, since each could treat an odd entry
    // differently.
    for (unsigned flags : {unsigned{OPEN_READ}, OPEN_READ_WRITE | OPEN_CREATE, OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE}) {
      EXPECT_EQ(file_open("D:\\ODD", flags), -1) << test_support::special_name(kind) << " flags " << flags;
      EXPECT_EQ(file_error(), ACCESS_DENIED);
    }
    // The entry must still be what it was: a replacing open may not swap it for a regular file.
    EXPECT_TRUE(test_support::is_kind(path, kind));
    fs::remove_all(path);
  }
  if (!unmade.empty()) GTEST_SKIP() << "cannot be made here (a device node needs root):" << unmade;
}

}  // namespace
}  // namespace platform
