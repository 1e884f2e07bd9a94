/*
 * Checks the copying engine on temporary folders mapped as drives: which directories it asks about
 * and creates, which files it copies, and what remains and is reported after a failure. The tests
 * go through install_result_for, which puts the target into the shared installer state and calls
 * create_target_and_copy with a callback that records and answers the questions. Cases that need
 * mounts, size limits or frozen files run in a child process, whose exit status tells as a sum of
 * bits what went wrong. Conditions that the host cannot provide lead to a skip, not to a failure.
 */
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <cstring>
#include <functional>
#include <optional>

#include "install/install_engine.h"
#include "install_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/folder_watch.h"
#include "tests/support/scratch_folder.h"

namespace {

class engine_test : public install_fixture {
 protected:
  // Refused and failed both become false here; a test that must tell them apart calls
  // install_result_for.
  bool install_to(const char* dir) { return install_result_for(dir) == INSTALL_DONE; }
  // Every question is recorded; from the refuse_at-th on it is refused.
  install_result install_result_for(const char* dir) {
    // The engine takes its target from the installer state, so it has to be set before the call.
    std::strcpy(the_installer().target_dir, dir);
    return create_target_and_copy([this](const char* text) {
      questions.push_back(text);
      // The question is counted before the comparison: with refuse_at 2 the first gives 1 < 2 and
      // is accepted, the second gives 2 < 2 and is refused. The list is not emptied between runs,
      // so a test with several installations counts across them.
      return questions.size() < refuse_at;
    });
  }

  std::vector<std::string> questions;
  std::size_t refuse_at = 99;

  // An installation into C: in a child where host_file is bound over the
  // package's DEMO.BIN fails, names DEMO.BIN as unread and installs nothing.
  void expect_unreadable_demo_fails_whole(const char* host_file) {
    // Written before the child starts, because the bind mount needs an existing DEMO.BIN to cover.
    write_package();
    const fs::path demo = package / "DEMO.BIN";
    // The first function sets up the mount, the second is the test proper. Expectations that fail
    // in a child would not reach the parent's result, so the findings travel in the exit status.
    int status = test_support::run_with_mounts(
        [&] { return ::mount(host_file, demo.c_str(), nullptr, MS_BIND, nullptr) == 0; },
        [&] {
          bool failed = install_result_for("C:") == INSTALL_FAILED;
          const auto& install_problems = the_installer().install_problems;
          // The size is tested first, so that [0] is not read from an empty list.
          bool named = install_problems.size() == 1 && install_problems[0].name == "DEMO.BIN" &&
                       install_problems[0].reason == install_reason::READ_FAILED;
          // Each finding has its own bit: 6, for example, means that DEMO.BIN was not named and
          // that something was installed.
          return (failed ? 0 : 1) | (named ? 0 : 2) | (names_in(drive_c).empty() ? 0 : 4);
        });
    // The skip returns from this helper only; the calling test goes on after it, so the call
    // belongs at the test's end.
    if (status == -1) GTEST_SKIP() << "no mount namespace here";
    // WEXITSTATUS has a meaning only for a child that ended by itself and not through a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not failed, 2: not named, 4: something was installed";
  }
};

// A program started from path, killed and waited for when the object goes.
class running_program {
 public:
  running_program(const fs::path& path, const char* argument) : pid_(::fork()) {
    // Only the child enters here. If the program cannot be started, _exit ends the child at once,
    // without running the exit handlers or flushing the buffers it shares in copy with the test
    // program.
    if (pid_ == 0) {
      ::execl(path.c_str(), path.c_str(), argument, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Running once its executable is the file.
    const fs::path exe = "/proc/" + std::to_string(pid_) + "/exe";
    // Until the exec is done the link still names the test program, and the file could still be
    // opened for writing. 2000 tries of one millisecond give it about two seconds.
    for (int tries = 0; tries < 2000 && !started_; ++tries) {
      std::error_code error;
      // The link holds the resolved path, so path must be absolute and free of symbolic links.
      // With the error code a failing read counts as not started and does not throw.
      started_ = fs::read_symlink(exe, error) == path;
      if (!started_) ::usleep(1000);
    }
  }
  ~running_program() {
    // After a failed fork pid_ is -1, and kill with -1 would signal every process that the user
    // may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Waiting removes the dead child from the process table; a wait interrupted by a signal is
    // repeated.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // A copy would kill and wait for the same process a second time.
  running_program(const running_program&) = delete;
  running_program& operator=(const running_program&) = delete;
  bool started() const { return started_; }

 private:
  pid_t pid_;
  bool started_ = false;
};

TEST_F(engine_test, existing_target_gets_every_file_over_old_ones_without_a_question) {
  write_package();
  fs::create_directories(drive_c / "ORMEK");
  // Longer than the new contents, so a copy that did not shorten the old file would leave its tail
  // behind.
  write_file(drive_c / "ORMEK" / "DEMO.BIN", "an old and longer demo file");
  EXPECT_TRUE(install_to("C:\\ORMEK"));
  EXPECT_TRUE(questions.empty());
  for (const char* name : INSTALL_FILES)
    EXPECT_EQ(read_file(drive_c / "ORMEK" / name), std::string("contents of ") + name) << name;
  // The exact count shows that no temporary or probe file is left beside the installed ones.
  EXPECT_EQ(names_in(drive_c / "ORMEK").size(), std::size(INSTALL_FILES));
}

TEST_F(engine_test, missing_levels_are_asked_for_one_by_one_and_created) {
  write_package();
  EXPECT_TRUE(install_to("C:\\ORMEK\\DOS"));
  // The outer level comes first, and each question names the whole path down to the level
  // concerned.
  EXPECT_EQ(questions, (std::vector<std::string>{"Creation du repertoire :C:\\ORMEK",
                                                 "Creation du repertoire :C:\\ORMEK\\DOS"}));
  EXPECT_EQ(read_file(drive_c / "ORMEK" / "DOS" / "ORMEKDOS.EXE"), "contents of ORMEKDOS.EXE");
  // The level in between holds nothing but the next one: the files go to the last level only.
  EXPECT_TRUE(names_in(drive_c / "ORMEK") == std::vector<std::string>{"DOS"});
}

TEST_F(engine_test, refusing_the_second_level_keeps_the_first_and_copies_nothing) {
  write_package();
  refuse_at = 2;
  EXPECT_EQ(install_result_for("C:\\ORMEK\\DOS"), INSTALL_REFUSED);
  EXPECT_EQ(questions.size(), 2u);
  // The first level was created as soon as it was accepted, and a later refusal does not take it
  // back.
  EXPECT_TRUE(fs::is_directory(drive_c / "ORMEK"));
  EXPECT_TRUE(names_in(drive_c / "ORMEK").empty());
}

TEST_F(engine_test, missing_package_files_are_skipped_and_the_rest_copied) {
  // Two files are enough for success. With none at all the run fails with NO_PACKAGE, as a later
  // test shows.
  write_file(package / "ORMEKDOS.EXE", "programmer");
  write_file(package / "DEMO.JED", "fuses");
  EXPECT_TRUE(install_to("C:\\ORMEK"));
  EXPECT_EQ(names_in(drive_c / "ORMEK"), (std::vector<std::string>{"DEMO.JED", "ORMEKDOS.EXE"}));
}

TEST_F(engine_test, files_of_every_length_are_copied_whole) {
  // Empty, tiny, and just below, at and above 512 and its double; 1500 is two blocks of 512 and
  // 476 bytes. Each length takes one name of INSTALL_FILES, so this list must not be longer than
  // that one.
  const std::size_t lengths[] = {0, 1, 511, 512, 513, 1024, 1500};
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    std::string bytes(lengths[i], '\0');
    // Adding i shifts the pattern from file to file: file 3 begins with 3, 10, 17, file 4 with 4,
    // 11, 18, so contents swapped between files are noticed.
    for (std::size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<char>((j * 7 + i) & 0xFF);
    write_file(package / INSTALL_FILES[i], bytes);
  }
  EXPECT_TRUE(install_to("C:\\ORMEK"));
  for (std::size_t i = 0; i < std::size(lengths); ++i)
    EXPECT_EQ(read_file(drive_c / "ORMEK" / INSTALL_FILES[i]), read_file(package / INSTALL_FILES[i]))
        << INSTALL_FILES[i] << " of " << lengths[i] << " bytes";
}

TEST_F(engine_test, probe_leaves_no_probe_file_and_deletes_an_old_one) {
  fs::create_directories(drive_c / "ORMEK");
  // Bears the name the probe itself uses, so the first call meets an old file and the second call
  // a clean directory.
  write_file(drive_c / "ORMEK" / "ORMEK~~~.~~~~", "left over");
  EXPECT_TRUE(probe_directory("C:\\ORMEK"));
  EXPECT_TRUE(names_in(drive_c / "ORMEK").empty());
  EXPECT_TRUE(probe_directory("C:\\ORMEK"));
  EXPECT_TRUE(names_in(drive_c / "ORMEK").empty());
  // A missing directory and an unmapped drive give false; the probe does not create the directory.
  EXPECT_FALSE(probe_directory("C:\\NOWHERE"));
  EXPECT_FALSE(probe_directory("Q:\\ORMEK"));
}

TEST_F(engine_test, drive_alone_copies_into_its_root) {
  write_package();
  EXPECT_TRUE(install_to("C:"));
  // The root of a mapped drive exists already, so there is no level to ask about.
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(read_file(drive_c / "DEMO.BIN"), "contents of DEMO.BIN");
}

TEST_F(engine_test, target_without_a_drive_is_refused) {
  write_package();
  // Host paths, absolute or relative to the package folder, are never
  // reached: only a drive of the drive table leads to the host's folders.
  std::string absolute = (root / "HOST").string();
  // The levels are joined with backslashes, so an engine that accepted this path would find DOS
  // levels to ask about and create.
  std::string absolute_levels = root.string() + "\\HOST\\SUB";
  // The last two have their colon in the right place but no letter before it.
  for (const std::string& dir : {std::string(""), std::string("C"), std::string("ORMEK"), std::string("\\ORMEK"),
                                 absolute, absolute_levels, std::string("1:\\ORMEK"), std::string("::\\ORMEK")}) {
    // Questions pile up over the runs; without this a question from one target would be blamed on
    // the next.
    questions.clear();
    EXPECT_FALSE(install_to(dir.c_str())) << '"' << dir << '"';
    EXPECT_TRUE(questions.empty()) << '"' << dir << '"';
    // A relative target would end up in the package folder and raise this count; an absolute one
    // would show as HOST in the root below.
    EXPECT_EQ(names_in(package).size(), std::size(INSTALL_FILES)) << '"' << dir << '"';
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"c", "package"})) << '"' << dir << '"';
    EXPECT_TRUE(names_in(drive_c).empty()) << '"' << dir << '"';
  }
}

TEST_F(engine_test, a_drive_without_mapping_does_not_exist) {
  write_package();
  EXPECT_FALSE(install_to("Q:\\ORMEK"));
  // The path is well formed, so unlike a target without a drive it leads to a question; only the
  // creation then fails.
  EXPECT_EQ(questions, std::vector<std::string>{"Creation du repertoire :Q:\\ORMEK"});
}

TEST_F(engine_test, source_that_cannot_be_opened_for_writing_is_still_copied) {
  // A running program cannot be opened for writing, not even by root.
  const fs::path program = package / "ORMEK.EXE";
  // A real program is needed, since the file has to be running while it is copied.
  fs::copy_file("/bin/sleep", program);
  running_program sleeper(program, "30");
  ASSERT_TRUE(sleeper.started());
  // If the open succeeds errno keeps this 0, so the check below cannot mistake an older value for
  // ETXTBSY.
  errno = 0;
  int writable = ::open(program.c_str(), O_WRONLY);
  if (writable >= 0) ::close(writable);
  if (errno != ETXTBSY) GTEST_SKIP() << "this kernel lets a running program be written";
  EXPECT_TRUE(install_to("C:"));
  // Comparing inside EXPECT_TRUE keeps the bytes of the program out of the message when it fails.
  EXPECT_TRUE(read_file(drive_c / "ORMEK.EXE") == read_file(program));
}

TEST_F(engine_test, short_read_removes_the_partial_target_and_fails) {
  // A sysfs file claims a page of length and holds a few bytes.
  const char* short_file = "/sys/kernel/uevent_seqnum";
  if (!fs::exists(short_file)) GTEST_SKIP() << short_file << " is not there";
  // Fewer bytes than the stated length must count as a failed read, not as the end of a shorter
  // file.
  expect_unreadable_demo_fails_whole(short_file);
}

TEST_F(engine_test, installing_into_the_package_folder_leaves_its_files_alone) {
  write_package();
  // With C: on the root, C:\package is the package folder itself, so each source is its own
  // target. Opening the target for a fresh write would empty the source before it is read.
  platform::map_drive('C', root.string());
  EXPECT_TRUE(install_to("C:\\package"));
  for (const char* name : INSTALL_FILES)
    EXPECT_EQ(read_file(package / name), std::string("contents of ") + name) << name;
  // The same through another path to the folder.
  fs::create_directory_symlink(package, root / "LINK");
  // The two paths now differ as text though they lead to the same files, so comparing names would
  // not be enough.
  EXPECT_TRUE(install_to("C:\\LINK"));
  EXPECT_EQ(read_file(package / "ORMEKDOS.HLP"), "contents of ORMEKDOS.HLP");
}

TEST_F(engine_test, installed_modes_never_grant_what_the_source_did_not) {
  // The rows agree with one rule: keep the source's bits within 0755, add read and write for the
  // owner, add execute for the owner if anyone had it, then take off the umask. So 0010 gives 0010
  // + 0600 + 0100 = 0710, and 0666 gives 0644. The set-id and sticky bits are dropped.
  const struct {
    unsigned source, umask_bits, installed;
  } rows[] = {
      {0644, 022, 0644}, {0755, 022, 0755}, {04755, 022, 0755}, {06777, 022, 0755}, {01777, 000, 0755},
      {0444, 022, 0644}, {0000, 022, 0600}, {0600, 022, 0600}, {0640, 022, 0640}, {0604, 000, 0604},
      {0711, 022, 0711}, {0705, 000, 0705}, {0750, 000, 0750}, {0777, 000, 0755}, {0666, 000, 0644},
      {0010, 022, 0710}, {0001, 000, 0701}, {0644, 077, 0600}, {0755, 077, 0700}, {0755, 027, 0750},
  };
  std::string not_run;
  for (const auto& row : rows) {
    char trace[64];
    std::snprintf(trace, sizeof trace, "source %04o umask %03o", row.source, row.umask_bits);
    SCOPED_TRACE(trace);
    // Without a read bit only root can open the source, so other users skip the row and the test
    // names it at the end.
    if ((row.source & 0444) == 0 && ::geteuid() != 0) {
      not_run += std::string("; ") + trace;
      continue;
    }
    write_file(package / "ORMEKDOS.EXE", "program");
    ::chmod((package / "ORMEKDOS.EXE").c_str(), row.source);
    // The umask belongs to the whole process. It is changed for the installation alone and put
    // back before any check can leave the test.
    mode_t before = ::umask(row.umask_bits);
    bool done = install_to("C:");
    ::umask(before);
    EXPECT_TRUE(done);
    struct stat info;
    ASSERT_EQ(::stat((drive_c / "ORMEKDOS.EXE").c_str(), &info), 0);
    // 07777 takes in the set-id and sticky bits, so one that was carried over would be seen.
    EXPECT_EQ(info.st_mode & 07777, row.installed);
    // A source without write permission could not be rewritten by an ordinary user. The installed
    // file stays, so the next row must also replace the mode left by this one.
    fs::remove(package / "ORMEKDOS.EXE");
  }
  if (!not_run.empty()) GTEST_SKIP() << "only root reads a source nobody may read, not run" << not_run;
}

TEST_F(engine_test, target_paths_are_read_with_dos_rules_and_stay_on_the_drive) {
  write_package();
  test_support::scratch_folder scratch_outside("install_outside_");
  const fs::path outside = scratch_outside.path();
  // A directory on the drive that leads out of it, used by the two AWAY rows.
  fs::create_directory_symlink(outside, drive_c / "AWAY");
  // A ".." at the root stays at the root: ONE\.\..\..\TWO goes into ONE, back to the root, stays
  // there and ends in TWO. Doubled and trailing backslashes count as one.
  const struct {
    const char* target;
    install_result result;
    const char* folder;  // where the package lands under the drive, or nothing
  } rows[] = {
      {"C:\\..\\UP", INSTALL_DONE, "UP"},
      {"C:\\ONE\\.\\..\\..\\TWO", INSTALL_DONE, "TWO"},
      {"C:\\\\THREE\\\\", INSTALL_DONE, "THREE"},
      {"C:\\STAR*", INSTALL_FAILED, nullptr},
      {"C:\\COLON:", INSTALL_FAILED, nullptr},
      {"C:\\CTRL\x01", INSTALL_FAILED, nullptr},
      {"C:\\PIPE|", INSTALL_FAILED, nullptr},
      {"C:\\AWAY", INSTALL_FAILED, nullptr},
      {"C:\\AWAY\\SUB", INSTALL_FAILED, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    EXPECT_EQ(install_result_for(row.target), row.result);
    if (row.folder) {
      EXPECT_EQ(read_file(drive_c / row.folder / "DEMO.BIN"), "contents of DEMO.BIN");
    }
    // A ".." that climbed above the drive would leave UP or TWO here, next to the folder c.
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"c", "package"})) << "nothing beside the drive";
    EXPECT_TRUE(fs::is_empty(outside)) << "nothing through the link";
  }
  // A file link leading out of the drive is replaced, not written through.
  test_support::write_file(outside / "DEMO.BIN", "outside");
  // The first row of the table put this file here; it makes room for the link.
  fs::remove(drive_c / "UP" / "DEMO.BIN");
  fs::create_symlink(outside / "DEMO.BIN", drive_c / "UP" / "DEMO.BIN");
  EXPECT_EQ(install_result_for("C:\\UP"), INSTALL_DONE);
  EXPECT_FALSE(fs::is_symlink(drive_c / "UP" / "DEMO.BIN"));
  EXPECT_EQ(read_file(drive_c / "UP" / "DEMO.BIN"), "contents of DEMO.BIN");
  EXPECT_EQ(read_file(outside / "DEMO.BIN"), "outside");
}

TEST_F(engine_test, a_copy_that_fails_keeps_the_previous_installation) {
  write_package();
  // Larger than both limits used below, 100000 bytes and 128k, while the old files of a few bytes
  // fit. The copy therefore breaks off in the middle of this file.
  write_file(package / "ORMEKDOS.EXE", std::string(200000, 'N'));
  const fs::path target = drive_c / "ORMEK";
  fs::create_directories(target);
  // In the child: the old installation is made, the new one fails, and
  // every old file is byte for byte what it was, with nothing beside it.
  auto reinstall = [&](const char* failing, install_reason reason, const char* frozen) {
    // The outer function returns this one to be run later, in the child. Its parameters are gone
    // by then, so they are captured by value, while the fixture and target outlive the call and
    // are used by reference.
    return [&, failing, reason, frozen] {
      // Written in the child because a tmpfs mounted over the target hides whatever was there
      // before.
      for (const char* name : INSTALL_FILES) write_file(target / name, std::string("installed ") + name);
      const auto installed = names_in(target);
      std::optional<test_support::immutable_entry> freeze;
      // 8 lies outside the sum of the bits 1, 2 and 4, so it can stand for a row that could not be
      // set up.
      if (frozen && !freeze.emplace(target / frozen).applied()) return 8;
      bool failed = install_result_for("C:\\ORMEK") == INSTALL_FAILED;
      // An immutable entry refuses changes even from root, and the next rows write to the same
      // files, so it has to be lifted.
      freeze.reset();
      // The same list of names means that nothing was lost and no half-made copy was left.
      bool kept = names_in(target) == installed;
      for (const char* name : INSTALL_FILES) kept = kept && read_file(target / name) == std::string("installed ") + name;
      const auto& install_problems = the_installer().install_problems;
      bool named = install_problems.size() == 1 && install_problems[0].name == failing &&
                   install_problems[0].reason == reason;
      return (failed ? 0 : 1) | (kept ? 0 : 2) | (named ? 0 : 4);
    };
  };
  // Each row holds a function, so nothing runs before the loop reaches it. The two frozen rows set
  // no real limit and use the helper only for its child process.
  const struct {
    const char* where;
    std::function<int()> run;
  } rows[] = {
      {"folder frozen: no probe, no level",
       [&] {
         return test_support::run_under_file_size_limit(
             RLIM_INFINITY, reinstall("C:\\ORMEK", install_reason::CANNOT_CREATE, "."));
       }},
      {"a file frozen: refused at its open, after three copies",
       [&] {
         return test_support::run_under_file_size_limit(
             RLIM_INFINITY, reinstall("C:\\ORMEK\\DEMO.JED", install_reason::ACCESS_DENIED, "DEMO.JED"));
       }},
      {"file-size limit half-way",
       [&] {
         return test_support::run_under_file_size_limit(
             100000, reinstall("C:\\ORMEK\\ORMEKDOS.EXE", install_reason::TOO_LARGE, nullptr));
       }},
      {"full disk half-way",
       [&] {
         return test_support::run_with_mounts(
             [&] { return ::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=128k") == 0; },
             reinstall("C:\\ORMEK\\ORMEKDOS.EXE", install_reason::NO_SPACE, nullptr));
       }},
  };
  std::string not_run;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.where);
    int status = row.run();
    if (status == -1) {
      not_run += std::string("; ") + row.where + " (no mount namespace here)";
      continue;
    }
    // Writing beyond a file-size limit raises SIGXFSZ, which by default ends the process; such a
    // death must not be read as an exit status.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 8) {
      not_run += std::string("; ") + row.where + " (the immutable flag cannot be set here)";
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not failed, 2: an old file changed, 4: not named as it should";
  }
  if (!not_run.empty()) GTEST_SKIP() << "rows not run" << not_run;
}

TEST_F(engine_test, a_package_file_that_links_out_of_the_package_folder_is_refused_and_named) {
  test_support::scratch_folder scratch_outside("install_outside_");
  const fs::path outside = scratch_outside.path();
  // The file exists and can be read, so a refusal comes from where it lies and not from a failing
  // open.
  write_file(outside / "shadow", "secret");
  fs::create_directories(package / "SUB");
  write_file(package / "SUB" / "help", "help inside the package");
  const struct {
    const char* what;
    std::string target;  // of the link ORMEKDOS.HLP in the package
    bool installed;
  } rows[] = {
      {"absolute, outside", (outside / "shadow").string(), false},
      {"relative, out of the package", "../c/ELSEWHERE", false},
      {"relative, inside", "SUB/help", true},
      {"absolute, inside", (package / "SUB" / "help").string(), true},
  };
  // The target of the relative link: from the package folder, ../c is the folder of drive C in the
  // first round.
  write_file(drive_c / "ELSEWHERE", "on the drive but not in the package");
  // The package folder on no drive, then inside drive C: itself, where a
  // link out of the package can still stay on the drive.
  for (const fs::path& drive : {drive_c, root}) {
    platform::map_drive('C', drive.string());
    const fs::path target = drive / "ORMEK";
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.what) + ", drive C: " + drive.string());
      write_package();
      fs::remove(package / "ORMEKDOS.HLP");
      fs::create_symlink(row.target, package / "ORMEKDOS.HLP");
      // Set up before the installation, so that even opening the file outside would be recorded
      // and not only a finished copy.
      test_support::folder_watch watch(outside);
      EXPECT_EQ(install_result_for("C:\\ORMEK"), row.installed ? INSTALL_DONE : INSTALL_FAILED);
      EXPECT_EQ(watch.events(), std::vector<std::string>{}) << "nothing outside was read";
      if (row.installed) {
        EXPECT_EQ(read_file(target / "ORMEKDOS.HLP"), "help inside the package");
        EXPECT_TRUE(the_installer().install_problems.empty());
      } else {
        EXPECT_FALSE(fs::exists(target / "ORMEKDOS.HLP"));
        // DEMO.BIN is a sound file, yet one refused source keeps the whole package from being
        // installed.
        EXPECT_FALSE(fs::exists(target / "DEMO.BIN")) << "nothing is installed";
        ASSERT_EQ(the_installer().install_problems.size(), 1u);
        EXPECT_EQ(the_installer().install_problems[0].name, "ORMEKDOS.HLP");
        EXPECT_EQ(the_installer().install_problems[0].reason, install_reason::LINK_OUTSIDE);
      }
      fs::remove_all(target);
      // Otherwise the next write_package would find the link in place and write through it to the
      // file it leads to.
      fs::remove(package / "ORMEKDOS.HLP");
    }
  }
}

TEST_F(engine_test, an_installed_file_without_write_bit_is_refused_even_for_root) {
  write_package();
  const fs::path target = drive_c / "ORMEK";
  fs::create_directories(target);
  for (const char* name : INSTALL_FILES) write_file(target / name, std::string("installed ") + name);
  ::chmod((target / "DEMO.JED").c_str(), 0444);
  // For root an open for writing would succeed in spite of mode 0444, so the refusal has to come
  // from the mode itself.
  EXPECT_EQ(install_result_for("C:\\ORMEK"), INSTALL_FAILED);
  for (const char* name : INSTALL_FILES) EXPECT_EQ(read_file(target / name), std::string("installed ") + name) << name;
  ASSERT_EQ(the_installer().install_problems.size(), 1u);
  // A problem with a target is named by its full DOS path, one with a package file by its bare
  // name.
  EXPECT_EQ(the_installer().install_problems[0].name, "C:\\ORMEK\\DEMO.JED");
  EXPECT_EQ(the_installer().install_problems[0].reason, install_reason::READ_ONLY);
  EXPECT_EQ(install_problem_line(the_installer().install_problems[0]),
            "C:\\ORMEK\\DEMO.JED : fichier en lecture seule");
}

TEST_F(engine_test, only_a_failed_run_counts_as_failed) {
  write_package();
  refuse_at = 1;
  EXPECT_EQ(install_result_for("C:\\ORMEK"), INSTALL_REFUSED);
  // A refusal is the user's choice: it gives its own result and leaves the flag false.
  EXPECT_FALSE(the_installer().last_install_failed) << "refused by the user";
  refuse_at = 99;
  EXPECT_EQ(install_result_for("Q:\\ORMEK"), INSTALL_FAILED);
  EXPECT_TRUE(the_installer().last_install_failed);
  ASSERT_EQ(the_installer().install_problems.size(), 1u);
  // The reason is in UTF-8, with C3 A9 for the accented letter. The literal is split because a
  // following "e" would be read as one more hex digit.
  EXPECT_EQ(install_problem_line(the_installer().install_problems[0]),
            "Q:\\ORMEK : impossible de cr\xC3\xA9" "er le r\xC3\xA9pertoire");
  EXPECT_EQ(install_result_for("C:\\ORMEK"), INSTALL_DONE);
  EXPECT_FALSE(the_installer().last_install_failed) << "the last run decides";
  // A run starts with no problems, so those of the failed one are gone.
  EXPECT_TRUE(the_installer().install_problems.empty());
}

TEST_F(engine_test, the_result_is_false_when_a_package_file_cannot_be_read_or_none_is_there) {
  // Comes first because the helper called at the end fills the package folder.
  EXPECT_EQ(install_result_for("C:"), INSTALL_FAILED) << "an empty package folder";
  EXPECT_TRUE(names_in(drive_c).empty());

  EXPECT_EQ(the_installer().install_problems.size(), 1u);
  EXPECT_EQ(the_installer().install_problems.at(0).reason, install_reason::NO_PACKAGE);
  // Reading this process's memory at address 0 fails with EIO.
  expect_unreadable_demo_fails_whole("/proc/self/mem");
}

TEST_F(engine_test, fifos_and_other_entries_that_are_no_file_are_refused_without_blocking) {
  using test_support::special_kind;
  // The directory must exist beforehand so that the odd entry can be placed in it as a target.
  fs::create_directories(drive_c / "ORMEK");
  std::string unmade;
  for (special_kind kind : {special_kind::FIFO, special_kind::DEVICE, special_kind::DIRECTORY}) {
    for (bool source_side : {true, false}) {
      SCOPED_TRACE(std::string(test_support::special_name(kind)) + (source_side ? " as source" : " as target"));
      // Run for every case, since the one before may have taken DEMO.BIN out of the package.
      write_package();
      const fs::path odd = source_side ? package / "DEMO.BIN" : drive_c / "ORMEK" / "DEMO.BIN";
      fs::remove_all(odd);
      if (!test_support::make_special(odd, kind)) {
        unmade += std::string(" ") + test_support::special_name(kind) + (source_side ? " as source" : " as target");
        continue;
      }
      EXPECT_EQ(install_result_for("C:\\ORMEK"), INSTALL_FAILED);
      // The entry must still be of its kind: refusing it does not mean replacing or removing it.
      EXPECT_TRUE(test_support::is_kind(odd, kind));
      EXPECT_FALSE(fs::exists(drive_c / "ORMEK" / "DEMO.JED")) << "nothing is installed";
      ASSERT_EQ(the_installer().install_problems.size(), 1u);
      EXPECT_EQ(the_installer().install_problems[0].name, source_side ? "DEMO.BIN" : "C:\\ORMEK\\DEMO.BIN");
      EXPECT_EQ(the_installer().install_problems[0].reason, install_reason::NOT_A_FILE);
      // A FIFO left here would block the next write_package, as opening one for writing waits for
      // a reader.
      fs::remove_all(odd);
    }
  }
  if (!unmade.empty()) GTEST_SKIP() << "cannot be made here (a device node needs root):" << unmade;
}

}  // namespace
