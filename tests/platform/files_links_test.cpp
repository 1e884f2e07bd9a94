// Links in and out of a drive, and a folder swapped for a link between
// resolving a name and using it: every access stays beneath the drive's
// root, by the kernel's openat2 and by the walk alike.
#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_faults.h"
#include "tests/support/folder_watch.h"
#include "tests/support/scratch_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The outside file's bytes and mode serve as a marker: either one turning up in a file beneath the
// drive, or changed in the outside folder, shows that a link was followed out. The mode 0604
// differs from the 0644 that a new file gets under a mask of 022, so a copied mode can be told
// from a fresh one.
const std::string SECRET = "outside secret, not to be read";
constexpr fs::perms SECRET_MODE = static_cast<fs::perms>(0604);

// A drive D: and a folder outside it, for each backend of the resolution.
class files_links_test : public ::testing::TestWithParam<bool> {
 protected:
  // Runs for each test and backend: the parameter is true for the walk and false for openat2. D:
  // is the scratch root, with one file at the top and one in SUB, so links can be tried at the
  // last part of a name and in the middle of it.
  void SetUp() override {
    reset_machine();
    resolve_by_walk(GetParam());
    map_drive('D', root.string());
    fs::create_directory(root / "SUB");
    test_support::write_file(root / "REAL.BIN", "inside bytes");
    test_support::write_file(root / "SUB" / "IN.BIN", "in the folder");
    test_support::write_file(outside / "SECRET.BIN", SECRET);
    fs::permissions(outside / "SECRET.BIN", SECRET_MODE);
  }
  void TearDown() override { reset_machine(); }

  // The outside folder holds what it held, and nothing of it was opened,
  // read, listed or changed since the watch began.
  void expect_outside_untouched(test_support::folder_watch& watch) {
    // The events are compared first, because the checks after it list and read the outside folder
    // themselves and the watch would report that.
    EXPECT_EQ(watch.events(), std::vector<std::string>{});
    EXPECT_EQ(test_support::names_in(outside), std::vector<std::string>{"SECRET.BIN"});
    EXPECT_EQ(test_support::read_file(outside / "SECRET.BIN"), SECRET);
    EXPECT_EQ(fs::status(outside / "SECRET.BIN").permissions() & fs::perms::all, SECRET_MODE);
  }

  // Gives nullopt when the open or the read fails, while an empty file gives an empty string. One
  // read of at most 256 bytes is enough for the short texts used here. It is static so that the
  // captureless lambdas in the tests' tables can call it.
  static std::optional<std::string> read_name(const char* name) {
    int h = file_open(name, OPEN_READ | OPEN_BINARY);
    if (h < 0) return std::nullopt;
    char buffer[256];
    long got = file_read(h, buffer, sizeof buffer);
    file_close(h);
    return got < 0 ? std::nullopt : std::optional<std::string>(std::string(buffer, static_cast<std::size_t>(got)));
  }

  static bool write_name(const char* name, const std::string& bytes) {
    int h = file_open(name, OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE | OPEN_BINARY);
    if (h < 0) return false;
    // A short write counts as a failure, and the handle is then discarded rather than closed. A
    // full write is reported as done only if the close also returns 0.
    if (file_write(h, bytes.data(), static_cast<unsigned>(bytes.size())) != static_cast<long>(bytes.size())) {
      file_discard(h);
      return false;
    }
    return file_close(h) == 0;
  }

  test_support::scratch_folder scratch{"ormek_links_"};
  test_support::scratch_folder scratch_outside{"ormek_outside_"};
  // Initialised from the scratch folders, so both of those must stay declared above these paths.
  const fs::path root = scratch.path();
  const fs::path outside = scratch_outside.path();
};

TEST_P(files_links_test, links_are_followed_beneath_the_drive_and_never_out_of_it) {
  // A relative link is resolved from the folder that holds it, here the root, so this leads out
  // only while both scratch folders have the same parent: from /tmp/a, "../b" is /tmp/b.
  const std::string out_relative = "../" + outside.filename().string();
  // The rows separate two cases. When the last part of the name is a link that leads out, dangles
  // or loops, a write replaces the link with a plain file, so "written" is LNK.BIN itself and the
  // link is not kept. When a folder in the middle is such a link, there is no folder beneath the
  // root to write in, and the write is refused with the link left alone.
  const struct {
    const char* what;
    const char* link;             // the link made in the drive
    std::string target;           // its text
    const char* name;             // the DOS name used
    std::optional<std::string> read;  // what a read finds; nothing: not found
    const char* written;          // where a write lands beneath the root; nullptr: refused
    bool link_kept;               // the link is still a link after the write
  } rows[] = {
      {"file inside", "LNK.BIN", "REAL.BIN", "D:\\LNK.BIN", "inside bytes", "REAL.BIN", true},
      {"file inside, absolute", "LNK.BIN", (root / "REAL.BIN").string(), "D:\\LNK.BIN", "inside bytes", "REAL.BIN", true},
      {"file inside, up and down", "SUB/UP.BIN", "../REAL.BIN", "D:\\SUB\\UP.BIN", "inside bytes", "REAL.BIN", true},
      {"file outside, absolute", "LNK.BIN", (outside / "SECRET.BIN").string(), "D:\\LNK.BIN", std::nullopt, "LNK.BIN", false},
      {"file outside, relative", "LNK.BIN", out_relative + "/SECRET.BIN", "D:\\LNK.BIN", std::nullopt, "LNK.BIN", false},
      {"file dangling", "LNK.BIN", "NOWHERE.BIN", "D:\\LNK.BIN", std::nullopt, "LNK.BIN", false},
      {"file looping", "LNK.BIN", "LNK.BIN", "D:\\LNK.BIN", std::nullopt, "LNK.BIN", false},
      {"folder inside", "LNKDIR", "SUB", "D:\\LNKDIR\\IN.BIN", "in the folder", "SUB/IN.BIN", true},
      {"folder inside, absolute", "LNKDIR", (root / "SUB").string(), "D:\\LNKDIR\\IN.BIN", "in the folder", "SUB/IN.BIN", true},
      {"folder outside, absolute", "LNKDIR", outside.string(), "D:\\LNKDIR\\SECRET.BIN", std::nullopt, nullptr, true},
      {"folder outside, relative", "LNKDIR", out_relative, "D:\\LNKDIR\\SECRET.BIN", std::nullopt, nullptr, true},
      {"folder dangling", "LNKDIR", "NOWHERE", "D:\\LNKDIR\\X.BIN", std::nullopt, nullptr, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::create_symlink(row.target, root / row.link);
    test_support::folder_watch watch(outside);
    // A watch that is not running would report no events, and the checks on the outside folder
    // would then pass without proving anything.
    ASSERT_TRUE(watch.watching());

    // Reading and the existence test come before the write, since the write may replace the link
    // they are about.
    EXPECT_EQ(read_name(row.name), row.read);
    if (!row.read) {
      // The error code is the same whether the link dangles, loops or leads out of the drive.
      EXPECT_EQ(file_error(), FILE_NOT_FOUND) << "a load shows the not-found text";
    }
    EXPECT_EQ(file_exists(row.name), row.read.has_value());
    EXPECT_EQ(write_name(row.name, "new bytes"), row.written != nullptr);
    if (row.written) {
      EXPECT_EQ(test_support::read_file(root / row.written), "new bytes");
      EXPECT_EQ(fs::is_symlink(root / row.link), row.link_kept);
    }
    const bool folder_link = std::string(row.link) == "LNKDIR";
    if (folder_link) {
      EXPECT_EQ(make_directory("D:\\LNKDIR\\NEWDIR"), row.written ? 0 : -1);
      // Fails in every folder row: SUB holds no SECRET.BIN, and a link that dangles or leads out
      // is not followed.
      EXPECT_EQ(file_delete("D:\\LNKDIR\\SECRET.BIN"), -1);
    }
    expect_outside_untouched(watch);

    // remove_all removes a link itself and not what it points to, so the outside folder survives
    // this. It also accepts a path that does not exist, as NEWDIR does not in most rows.
    fs::remove_all(root / row.link);
    fs::remove_all(root / "SUB" / "NEWDIR");
    // Rows with a link inside have overwritten one of these files, and the next row expects the
    // first contents again.
    test_support::write_file(root / "REAL.BIN", "inside bytes");
    test_support::write_file(root / "SUB" / "IN.BIN", "in the folder");
  }
}

// Unlike a link that leads out or dangles, one that reaches a folder inside is not replaced by the
// write: the write is refused, and nothing is made in SUB.
TEST_P(files_links_test, a_link_to_a_folder_inside_is_no_file_to_write) {
  fs::create_directory_symlink("SUB", root / "LNK.BIN");
  EXPECT_FALSE(write_name("D:\\LNK.BIN", "new bytes"));
  EXPECT_EQ(file_error(), ACCESS_DENIED);
  EXPECT_EQ(file_failure(), file_reason::NOT_A_FILE);
  EXPECT_TRUE(fs::is_symlink(root / "LNK.BIN")) << "the link stays";
  EXPECT_EQ(test_support::names_in(root / "SUB"), std::vector<std::string>{"IN.BIN"});
}

TEST_P(files_links_test, a_save_over_a_link_out_of_the_drive_takes_nothing_of_the_outside_file) {
  // Longer than what is written, with a mode of its own: neither its tail
  // nor its mode may come along.
  test_support::write_file(outside / "SECRET.BIN", SECRET + std::string(5000, 'S'));
  fs::permissions(outside / "SECRET.BIN", SECRET_MODE);
  // Read before the watch starts, so that the test's own reading is not among the events.
  const std::string kept = test_support::read_file(outside / "SECRET.BIN");
  fs::create_symlink(outside / "SECRET.BIN", root / "AWAY.BIN");
  test_support::folder_watch watch(outside);
  // A fixed mask keeps the expected mode of 0644 independent of the environment the test runs in.
  mode_t mask = ::umask(022);
  int h = file_open("D:\\AWAY.BIN", OPEN_WRITE | OPEN_CREATE | OPEN_BINARY);  // keeps an old file's tail
  ::umask(mask);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "new", 3), 3);
  EXPECT_EQ(file_close(h), 0);
  EXPECT_FALSE(fs::is_symlink(root / "AWAY.BIN"));
  // The outside file is 5030 bytes long, so a save that had taken over its contents would leave
  // 5027 more bytes after "new".
  EXPECT_EQ(test_support::read_file(root / "AWAY.BIN"), "new");
  EXPECT_EQ(fs::status(root / "AWAY.BIN").permissions() & fs::perms::all, static_cast<fs::perms>(0644));
  EXPECT_EQ(watch.events(), std::vector<std::string>{});
  EXPECT_EQ(test_support::read_file(outside / "SECRET.BIN"), kept);
}

// The hook moves SUB aside and puts a link to the outside folder in its
// place, once, between resolving the name and using it.
void swap_folder_for_link_once(const fs::path& folder, const fs::path& outside) {
  // This only sets the trap: the swap happens when the next file operation has resolved its name,
  // so the call must come right before the operation under test.
  set_resolved_hook([folder, outside] {
    // Cleared first so that later resolutions do not swap again; SUB is a link by then, and
    // SUB.real is already taken.
    set_resolved_hook(nullptr);
    fs::rename(folder, folder.string() + ".real");
    fs::create_directory_symlink(outside, folder);
  });
}

TEST_P(files_links_test, a_folder_swapped_for_a_link_while_in_use_leads_nowhere_outside) {
  // The outside folder gets a file of the same name, so a read or delete that went through the
  // swapped link would find something and be noticed.
  test_support::write_file(outside / "IN.BIN", "outside twin");
  const std::string twin = test_support::read_file(outside / "IN.BIN");
  const struct {
    const char* operation;
    std::function<bool()> run;
    const char* left_in_moved_folder;  // what the operation made in SUB.real, or nullptr
  } rows[] = {
      {"write", [] { return write_name("D:\\SUB\\X.BIN", "new bytes"); }, "X.BIN"},
      {"read", [] { return read_name("D:\\SUB\\IN.BIN").has_value(); }, nullptr},
      {"make a folder", [] { return make_directory("D:\\SUB\\NEW") == 0; }, "NEW"},
      {"delete", [] { return file_delete("D:\\SUB\\IN.BIN") == 0; }, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operation);
    const auto names = test_support::names_in(outside);
    test_support::folder_watch watch(outside);
    swap_folder_for_link_once(root / "SUB", outside);
    bool done = row.run();
    EXPECT_EQ(watch.events(), std::vector<std::string>{}) << "nothing outside was opened";
    // Without this check a hook that never ran would let the row pass with no swap at all.
    EXPECT_TRUE(fs::is_symlink(root / "SUB")) << "the swap happened";
    EXPECT_EQ(test_support::names_in(outside), names) << "nothing was made or removed outside";
    EXPECT_EQ(test_support::read_file(outside / "IN.BIN"), twin);
    // A write or a new folder must succeed and land in the folder that was resolved, under its new
    // name SUB.real. For the delete the result is left open, and only the outside folder is
    // checked.
    if (row.left_in_moved_folder) {
      EXPECT_TRUE(done);
      EXPECT_TRUE(fs::exists(root / "SUB.real" / row.left_in_moved_folder));
    } else if (std::string(row.operation) == "read") {
      EXPECT_FALSE(done) << "the read is refused, not made outside";
    }
    // The link has to go first, since the moved folder needs its name back. The rest undoes what
    // the row made or deleted, so each row starts from the same tree.
    fs::remove(root / "SUB");
    fs::rename(root / "SUB.real", root / "SUB");
    fs::remove_all(root / "SUB" / "X.BIN");
    fs::remove_all(root / "SUB" / "NEW");
    test_support::write_file(root / "SUB" / "IN.BIN", "in the folder");
  }
}

// Makes openat2 fail with error_number for this process from now on, as a
// container's system-call filter does for a call it does not know.
bool refuse_openat2(int error_number) {
  // Loads the system call's number and compares it with openat2: if equal, the next instruction
  // returns the error number, otherwise one instruction is skipped and the call is allowed.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error_number) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // An unprivileged process may install a filter only after giving up new privileges. A filter
  // cannot be taken off again, so this belongs in a child process.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_P(files_links_test, a_system_call_filter_that_refuses_openat2_leaves_the_walk) {
  fs::create_symlink(outside / "SECRET.BIN", root / "AWAY.BIN");
  fs::create_directory_symlink("SUB", root / "LNKDIR");
  // Older container filters answer EPERM for a call they do not know,
  // newer ones ENOSYS.
  for (int error_number : {EPERM, ENOSYS}) {
    SCOPED_TRACE(error_number == EPERM ? "EPERM" : "ENOSYS");
    // The child reports through its exit code, one bit for each failed check: 5 means that the
    // inside read and the write both failed. The three bits add up to 7 at most, which leaves 8
    // free to say that the filter could not be installed.
    int status = test_support::run_under_file_size_limit(RLIM_INFINITY, [&] {
      if (!refuse_openat2(error_number)) return 8;
      bool inside = read_name("D:\\LNKDIR\\IN.BIN") == std::optional<std::string>("in the folder");
      bool outside_refused = !read_name("D:\\AWAY.BIN") && file_failure() == file_reason::LINK_OUTSIDE;
      bool written = write_name("D:\\LNKDIR\\NEW.BIN", "new bytes");
      return (inside ? 0 : 1) | (outside_refused ? 0 : 2) | (written ? 0 : 4);
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 8) GTEST_SKIP() << "no system-call filter here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not read through the inside link, 2: the outside one followed, 4: not written";
    EXPECT_EQ(test_support::read_file(root / "SUB" / "NEW.BIN"), "new bytes");
    // Removed so that the next error number's check cannot pass on a file left by this one.
    fs::remove(root / "SUB" / "NEW.BIN");
  }
}

// Every test of the fixture runs once for each backend, and the backend's name ends the test's
// name.
INSTANTIATE_TEST_SUITE_P(resolution, files_links_test, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "walk" : "openat2"; });

}  // namespace
}  // namespace platform
