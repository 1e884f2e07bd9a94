/*
 * Exercises create_target_and_copy and probe_directory on real folders: drive C normally leads to
 * drive_c, and the files come from package. A test puts the target path in the global target_dir
 * through install_result_for, and record_question plays the user, noting the questions and
 * accepting them until refuse_at. The checks tell three outcomes apart (done, refused by the user,
 * failed) and then look at what is on disk. Several tests use Linux facilities such as /proc,
 * symbolic links, the umask and file size limits to provoke awkward cases.
 */
#include <unistd.h>

#include <sys/stat.h>

#include <cstring>
#include <optional>

#include "install/install_engine.h"
#include "install_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/scratch_folder.h"

namespace {

// Kept outside the fixture because the engine takes a plain function for its questions; SetUp
// resets both variables, which outlive a test.
std::vector<std::string> questions;
std::size_t refuse_at = 99;  // questions from this number on are refused

bool record_question(const char* text) {
  questions.push_back(text);
  // The count includes this question: with refuse_at 2 the first gives 1 < 2 and is accepted, the
  // second 2 < 2 and is refused. The default 99 lets the few questions of these tests through.
  return questions.size() < refuse_at;
}

class engine_test : public install_fixture {
 protected:
  void SetUp() override {
    install_fixture::SetUp();
    questions.clear();
    refuse_at = 99;
  }

  // Refused and failed both give false here; tests that need to know which one use
  // install_result_for.
  bool install_to(const char* dir) { return install_result_for(dir) == INSTALL_DONE; }
  install_result install_result_for(const char* dir) {
    std::strcpy(target_dir, dir);
    return create_target_and_copy(record_question);
  }
};

TEST_F(engine_test, existing_target_gets_every_file_over_old_ones_without_a_question) {
  write_package();
  fs::create_directories(drive_c / "ORMEK");
  // 27 bytes against the 20 of the new file: writing over it without shortening it would leave 7
  // old bytes at the end.
  write_file(drive_c / "ORMEK" / "DEMO.BIN", "an old and longer demo file");
  EXPECT_TRUE(install_to("C:\\ORMEK"));
  EXPECT_TRUE(questions.empty());
  for (const char* name : INSTALL_FILES)
    EXPECT_EQ(read_file(drive_c / "ORMEK" / name), std::string("contents of ") + name) << name;
  // The count also catches a stray file, such as a probe or temporary one.
  EXPECT_EQ(names_in(drive_c / "ORMEK").size(), std::size(INSTALL_FILES));
}

TEST_F(engine_test, missing_levels_are_asked_for_one_by_one_and_created) {
  write_package();
  EXPECT_TRUE(install_to("C:\\ORMEK\\DOS"));
  EXPECT_EQ(questions, (std::vector<std::string>{"Creation du repertoire :C:\\ORMEK",
                                                 "Creation du repertoire :C:\\ORMEK\\DOS"}));
  EXPECT_EQ(read_file(drive_c / "ORMEK" / "DOS" / "ORMEKDOS.EXE"), "contents of ORMEKDOS.EXE");
  // The files go into the last level, and the level above holds nothing but that folder.
  EXPECT_TRUE(names_in(drive_c / "ORMEK") == std::vector<std::string>{"DOS"});
}

TEST_F(engine_test, refusing_the_second_level_keeps_the_first_and_copies_nothing) {
  write_package();
  refuse_at = 2;
  EXPECT_EQ(install_result_for("C:\\ORMEK\\DOS"), INSTALL_REFUSED);
  EXPECT_EQ(questions.size(), 2u);
  // A level already created is not taken back when a later one is refused.
  EXPECT_TRUE(fs::is_directory(drive_c / "ORMEK"));
  EXPECT_TRUE(names_in(drive_c / "ORMEK").empty());
}

TEST_F(engine_test, missing_package_files_are_skipped_and_the_rest_copied) {
  write_file(package / "ORMEKDOS.EXE", "programmer");
  write_file(package / "DEMO.JED", "fuses");
  // A file absent from the package does not count as a failure as long as something is copied.
  EXPECT_TRUE(install_to("C:\\ORMEK"));
  EXPECT_EQ(names_in(drive_c / "ORMEK"), (std::vector<std::string>{"DEMO.JED", "ORMEKDOS.EXE"}));
}

TEST_F(engine_test, files_of_every_length_are_copied_whole) {
  // An empty file, a single byte, and lengths on and beside multiples of 512, where copying in
  // blocks could lose or add bytes.
  const std::size_t lengths[] = {0, 1, 511, 512, 513, 1024, 1500};
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    std::string bytes(lengths[i], '\0');
    // i shifts the pattern from file to file: file 3 begins 3, 10, 17.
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
  write_file(drive_c / "ORMEK" / "ORMEK~~~.~~~~", "left over");
  EXPECT_TRUE(probe_directory("C:\\ORMEK"));
  EXPECT_TRUE(names_in(drive_c / "ORMEK").empty());
  // The second probe starts without a left-over file, so both cases must end with an empty folder.
  EXPECT_TRUE(probe_directory("C:\\ORMEK"));
  EXPECT_TRUE(names_in(drive_c / "ORMEK").empty());
  EXPECT_FALSE(probe_directory("C:\\NOWHERE"));
  EXPECT_FALSE(probe_directory("Q:\\ORMEK"));
}

TEST_F(engine_test, drive_alone_copies_into_its_root) {
  write_package();
  // There is no level below the drive, hence nothing to ask about.
  EXPECT_TRUE(install_to("C:"));
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(read_file(drive_c / "DEMO.BIN"), "contents of DEMO.BIN");
}

TEST_F(engine_test, target_without_a_drive_is_refused) {
  write_package();
  // Host paths, absolute or relative to the package folder, are never
  // reached: only a drive of the drive table leads to the host's folders.
  std::string absolute = (root / "HOST").string();
  std::string absolute_levels = root.string() + "\\HOST\\SUB";
  for (const std::string& dir : {std::string(""), std::string("C"), std::string("ORMEK"), std::string("\\ORMEK"),
                                 absolute, absolute_levels, std::string("1:\\ORMEK"), std::string("::\\ORMEK")}) {
    questions.clear();
    EXPECT_FALSE(install_to(dir.c_str())) << '"' << dir << '"';
    EXPECT_TRUE(questions.empty()) << '"' << dir << '"';
    EXPECT_EQ(names_in(package).size(), std::size(INSTALL_FILES)) << '"' << dir << '"';
    // root still holds just its two folders, so no HOST was made through the host paths.
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"c", "package"})) << '"' << dir << '"';
    EXPECT_TRUE(names_in(drive_c).empty()) << '"' << dir << '"';
  }
}

TEST_F(engine_test, a_drive_without_mapping_does_not_exist) {
  write_package();
  EXPECT_FALSE(install_to("Q:\\ORMEK"));
  // Unlike a target with no drive letter, this one gets as far as the question and fails after it
  // has been accepted.
  EXPECT_EQ(questions, std::vector<std::string>{"Creation du repertoire :Q:\\ORMEK"});
}

TEST_F(engine_test, source_that_cannot_be_opened_for_writing_is_still_copied) {
  // A running program cannot be opened for writing, not even by root.
  fs::path running = fs::read_symlink("/proc/self/exe");
  fs::create_symlink(running, package / "ORMEK.EXE");
  EXPECT_TRUE(install_to("C:"));
  EXPECT_TRUE(read_file(drive_c / "ORMEK.EXE") == read_file(running));
}

TEST_F(engine_test, short_read_removes_the_partial_target_and_fails) {
  // A sysfs file claims a page of length and holds a few bytes.
  const char* short_file = "/sys/kernel/uevent_seqnum";
  if (!fs::exists(short_file)) GTEST_SKIP() << short_file << " is not there";
  write_package();
  // create_symlink fails on an existing name, so the ordinary file goes first.
  fs::remove(package / "DEMO.BIN");
  fs::create_symlink(short_file, package / "DEMO.BIN");
  EXPECT_FALSE(install_to("C:"));
  EXPECT_FALSE(fs::exists(drive_c / "DEMO.BIN"));
  EXPECT_EQ(read_file(drive_c / "DEMO.JED"), "contents of DEMO.JED");
}

TEST_F(engine_test, installing_into_the_package_folder_leaves_its_files_alone) {
  write_package();
  // C now leads to root, which makes C:\package the source folder itself. Opening a target there
  // for writing with truncation would empty its own source.
  platform::map_drive('C', root.string());
  EXPECT_TRUE(install_to("C:\\package"));
  for (const char* name : INSTALL_FILES)
    EXPECT_EQ(read_file(package / name), std::string("contents of ") + name) << name;
  // The same through another path to the folder.
  fs::create_directory_symlink(package, root / "LINK");
  // The path text differs from the package's here, so comparing names would not reveal that source
  // and target are the same files.
  EXPECT_TRUE(install_to("C:\\LINK"));
  EXPECT_EQ(read_file(package / "ORMEKDOS.HLP"), "contents of ORMEKDOS.HLP");
}

TEST_F(engine_test, installed_files_get_owner_read_write_and_the_source_execute_bits_under_the_umask) {
  // 04755 and 06777 carry set-user-ID and set-group-ID bits, which must not reach the installed
  // file.
  const unsigned sources[] = {0644, 0755, 04755, 06777, 0444, 0000};
  for (unsigned umask_bits : {022u, 077u}) {
    for (unsigned source : sources) {
      SCOPED_TRACE("source " + std::to_string(source) + " umask " + std::to_string(umask_bits));
      if (source == 0000 && ::geteuid() != 0) continue;  // only root reads it
      write_file(package / "ORMEKDOS.EXE", "program");
      ::chmod((package / "ORMEKDOS.EXE").c_str(), source);
      // The umask belongs to the whole process, so it is put back before anything is checked or
      // another file is written.
      mode_t before = ::umask(umask_bits);
      bool done = install_to("C:");
      ::umask(before);
      EXPECT_TRUE(done);
      struct stat info;
      ASSERT_EQ(::stat((drive_c / "ORMEKDOS.EXE").c_str(), &info), 0);
      // Source 0755 under 022: 0666 | 0111 = 0777, less 022 leaves 0755. Source 0444 under 077
      // gives 0666, then 0600. The file installed in the previous round is still there, so its
      // mode must be replaced too.
      EXPECT_EQ(info.st_mode & 07777, (0666u | (source & 0111u)) & ~umask_bits);
      // A source left at 0444 could not be rewritten in the next round by an ordinary user;
      // removing it needs rights on the folder alone.
      fs::remove(package / "ORMEKDOS.EXE");
    }
  }
}

TEST_F(engine_test, target_paths_are_read_with_dos_rules_and_stay_on_the_drive) {
  write_package();
  test_support::scratch_folder scratch_outside("install_outside_");
  const fs::path outside = scratch_outside.path();
  fs::create_directory_symlink(outside, drive_c / "AWAY");
  // A .. at the root stays there, so ONE\.\..\..\TWO goes into ONE, back to the root, stays, and
  // ends in TWO; doubled backslashes count as one. Names with characters DOS forbids and links
  // that lead off the drive give INSTALL_FAILED, not INSTALL_REFUSED.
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
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"c", "package"})) << "nothing beside the drive";
    EXPECT_TRUE(fs::is_empty(outside)) << "nothing through the link";
  }
  // A file link leading out of the drive is replaced, not written through.
  test_support::write_file(outside / "DEMO.BIN", "outside");
  // The first row above filled UP, so this part depends on it having run.
  fs::remove(drive_c / "UP" / "DEMO.BIN");
  fs::create_symlink(outside / "DEMO.BIN", drive_c / "UP" / "DEMO.BIN");
  EXPECT_EQ(install_result_for("C:\\UP"), INSTALL_DONE);
  EXPECT_FALSE(fs::is_symlink(drive_c / "UP" / "DEMO.BIN"));
  EXPECT_EQ(read_file(drive_c / "UP" / "DEMO.BIN"), "contents of DEMO.BIN");
  EXPECT_EQ(read_file(outside / "DEMO.BIN"), "outside");
}

TEST_F(engine_test, a_copy_that_fails_keeps_the_previous_installation) {
  write_package();
  const std::string big(20000, 'N');
  // Larger than the 10000-byte limit below, so this file's copy breaks off part way while the
  // small ones still fit.
  write_file(package / "ORMEKDOS.EXE", big);
  fs::create_directories(drive_c / "ORMEK");
  for (const char* name : INSTALL_FILES) write_file(drive_c / "ORMEK" / name, std::string("installed ") + name);
  const auto installed = test_support::names_in(drive_c / "ORMEK");
  const struct {
    const char* where;
    rlim_t limit;  // 0: none
    bool immutable;
  } rows[] = {
      {"at open", 0, true},
      {"half-way", 10000, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.where);
    std::optional<test_support::immutable_entry> frozen;
    // An immutable folder takes no new entries, so a temporary file cannot even be created in it.
    if (row.immutable && !frozen.emplace(drive_c / "ORMEK").applied()) {
      std::cout << "immutable flag not available here: row skipped\n";
      continue;
    }
    // The work runs in a child process, where a failed expectation would not reach the parent; the
    // lambda therefore passes its verdict as the exit code, 0 for the expected INSTALL_FAILED.
    int status = test_support::run_under_file_size_limit(row.limit ? row.limit : RLIM_INFINITY, [&] {
      return install_result_for("C:\\ORMEK") == INSTALL_FAILED ? 0 : 1;
    });
    frozen.reset();
    // Writing past the limit raises SIGXFSZ, which kills a process by default; the child must end
    // normally instead.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the result says the installation failed";
    EXPECT_EQ(read_file(drive_c / "ORMEK" / "ORMEKDOS.EXE"), "installed ORMEKDOS.EXE");
    EXPECT_EQ(test_support::names_in(drive_c / "ORMEK"), installed) << "no temporary file is left";
  }
}

TEST_F(engine_test, the_result_is_false_when_a_package_file_cannot_be_read_or_none_is_there) {
  // A missing file is no error by itself, but an installation that found no file at all does not
  // count as done.
  EXPECT_EQ(install_result_for("C:"), INSTALL_FAILED) << "an empty package folder";
  EXPECT_TRUE(names_in(drive_c).empty());

  write_package();
  // Reading this process's memory at address 0 fails with EIO.
  fs::remove(package / "DEMO.BIN");
  fs::create_symlink("/proc/self/mem", package / "DEMO.BIN");
  // A file that is present but unreadable fails the whole result, whereas an absent one is
  // skipped.
  EXPECT_EQ(install_result_for("C:"), INSTALL_FAILED);
  EXPECT_FALSE(fs::exists(drive_c / "DEMO.BIN"));
  EXPECT_EQ(read_file(drive_c / "DEMO.JED"), "contents of DEMO.JED") << "the others are copied";
}

TEST_F(engine_test, fifos_and_other_entries_that_are_no_file_are_refused_without_blocking) {
  using test_support::special_kind;
  fs::create_directories(drive_c / "ORMEK");
  for (special_kind kind : {special_kind::FIFO, special_kind::DEVICE, special_kind::DIRECTORY}) {
    for (bool source_side : {true, false}) {
      SCOPED_TRACE(std::string(test_support::special_name(kind)) + (source_side ? " as source" : " as target"));
      // The package must be whole again for each round, since a source-side round removes its
      // DEMO.BIN.
      write_package();
      const fs::path odd = source_side ? package / "DEMO.BIN" : drive_c / "ORMEK" / "DEMO.BIN";
      fs::remove_all(odd);
      // Some kinds cannot be made everywhere, as a device node needs privileges; such a round is
      // skipped.
      if (!test_support::make_special(odd, kind)) continue;
      EXPECT_EQ(install_result_for("C:\\ORMEK"), INSTALL_FAILED);
      // The odd entry must survive as it is, even as a target, where a symbolic link to a file
      // would have been replaced.
      EXPECT_TRUE(test_support::is_kind(odd, kind));
      EXPECT_EQ(read_file(drive_c / "ORMEK" / "DEMO.JED"), "contents of DEMO.JED");
      // Left in the package, a FIFO could make the next write_package wait for a reader.
      fs::remove_all(odd);
    }
  }
}

}  // namespace
