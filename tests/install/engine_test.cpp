#include <unistd.h>

#include <cstring>

#include "install/install_engine.h"
#include "install_fixture.h"

namespace {

std::vector<std::string> questions;
std::size_t refuse_at = 99;  // questions from this number on are refused

bool record_question(const char* text) {
  questions.push_back(text);
  return questions.size() < refuse_at;
}

class engine_test : public install_fixture {
 protected:
  void SetUp() override {
    install_fixture::SetUp();
    questions.clear();
    refuse_at = 99;
  }

  bool install_to(const char* dir) {
    std::strcpy(target_dir, dir);
    return create_target_and_copy(record_question);
  }
};

TEST_F(engine_test, existing_target_gets_every_file_over_old_ones_without_a_question) {
  write_package();
  fs::create_directories(drive_c / "ORMEK");
  write_file(drive_c / "ORMEK" / "DEMO.BIN", "an old and longer demo file");
  EXPECT_TRUE(install_to("C:\\ORMEK"));
  EXPECT_TRUE(questions.empty());
  for (const char* name : INSTALL_FILES)
    EXPECT_EQ(read_file(drive_c / "ORMEK" / name), std::string("contents of ") + name) << name;
  EXPECT_EQ(names_in(drive_c / "ORMEK").size(), std::size(INSTALL_FILES));
}

TEST_F(engine_test, missing_levels_are_asked_for_one_by_one_and_created) {
  write_package();
  EXPECT_TRUE(install_to("C:\\ORMEK\\DOS"));
  EXPECT_EQ(questions, (std::vector<std::string>{"Creation du repertoire :C:\\ORMEK",
                                                 "Creation du repertoire :C:\\ORMEK\\DOS"}));
  EXPECT_EQ(read_file(drive_c / "ORMEK" / "DOS" / "ORMEKDOS.EXE"), "contents of ORMEKDOS.EXE");
  EXPECT_TRUE(names_in(drive_c / "ORMEK") == std::vector<std::string>{"DOS"});
}

TEST_F(engine_test, refusing_the_second_level_keeps_the_first_and_copies_nothing) {
  write_package();
  refuse_at = 2;
  EXPECT_FALSE(install_to("C:\\ORMEK\\DOS"));
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_TRUE(fs::is_directory(drive_c / "ORMEK"));
  EXPECT_TRUE(names_in(drive_c / "ORMEK").empty());
}

TEST_F(engine_test, missing_package_files_are_skipped_and_the_rest_copied) {
  write_file(package / "ORMEKDOS.EXE", "programmer");
  write_file(package / "DEMO.JED", "fuses");
  EXPECT_TRUE(install_to("C:\\ORMEK"));
  EXPECT_EQ(names_in(drive_c / "ORMEK"), (std::vector<std::string>{"DEMO.JED", "ORMEKDOS.EXE"}));
}

TEST_F(engine_test, files_of_every_length_are_copied_whole) {
  const std::size_t lengths[] = {0, 1, 511, 512, 513, 1024, 1500};
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    std::string bytes(lengths[i], '\0');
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
  EXPECT_TRUE(probe_directory("C:\\ORMEK"));
  EXPECT_TRUE(names_in(drive_c / "ORMEK").empty());
  EXPECT_FALSE(probe_directory("C:\\NOWHERE"));
  EXPECT_FALSE(probe_directory("Q:\\ORMEK"));
}

TEST_F(engine_test, drive_alone_copies_into_its_root) {
  write_package();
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
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"c", "package"})) << '"' << dir << '"';
    EXPECT_TRUE(names_in(drive_c).empty()) << '"' << dir << '"';
  }
}

TEST_F(engine_test, a_drive_without_mapping_does_not_exist) {
  write_package();
  EXPECT_FALSE(install_to("Q:\\ORMEK"));
  EXPECT_EQ(questions, std::vector<std::string>{"Creation du repertoire :Q:\\ORMEK"});
}

TEST_F(engine_test, source_that_cannot_be_opened_for_writing_is_still_copied) {
  // A running program cannot be opened for writing, not even by root.
  fs::path running = fs::read_symlink("/proc/self/exe");
  fs::create_symlink(running, package / "ORMEK.EXE");
  EXPECT_TRUE(install_to("C:"));
  EXPECT_TRUE(read_file(drive_c / "ORMEK.EXE") == read_file(running));
}

TEST_F(engine_test, a_copied_program_can_still_be_run) {
  write_package();
  fs::permissions(package / "ORMEKDOS.EXE", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_TRUE(install_to("C:"));
  EXPECT_EQ(fs::status(drive_c / "ORMEKDOS.EXE").permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(fs::status(drive_c / "DEMO.BIN").permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(engine_test, short_write_removes_the_partial_target_and_fails) {
  write_package();
  fs::create_directories(drive_c / "ORMEK");
  fs::create_symlink("/dev/full", drive_c / "ORMEK" / "DEMO.BIN");
  EXPECT_FALSE(install_to("C:\\ORMEK"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(drive_c / "ORMEK" / "DEMO.BIN")));
  // The other files are still copied.
  EXPECT_EQ(read_file(drive_c / "ORMEK" / "DEMO.JED"), "contents of DEMO.JED");
}

TEST_F(engine_test, short_read_removes_the_partial_target_and_fails) {
  // A sysfs file claims a page of length and holds a few bytes.
  const char* short_file = "/sys/kernel/uevent_seqnum";
  if (!fs::exists(short_file)) GTEST_SKIP() << short_file << " is not there";
  write_package();
  fs::remove(package / "DEMO.BIN");
  fs::create_symlink(short_file, package / "DEMO.BIN");
  EXPECT_FALSE(install_to("C:"));
  EXPECT_FALSE(fs::exists(drive_c / "DEMO.BIN"));
  EXPECT_EQ(read_file(drive_c / "DEMO.JED"), "contents of DEMO.JED");
}

TEST_F(engine_test, installing_into_the_package_folder_leaves_its_files_alone) {
  write_package();
  platform::map_drive('C', root.string());
  EXPECT_TRUE(install_to("C:\\package"));
  for (const char* name : INSTALL_FILES)
    EXPECT_EQ(read_file(package / name), std::string("contents of ") + name) << name;
  // The same through another path to the folder.
  fs::create_directory_symlink(package, root / "LINK");
  EXPECT_TRUE(install_to("C:\\LINK"));
  EXPECT_EQ(read_file(package / "ORMEKDOS.HLP"), "contents of ORMEKDOS.HLP");
}

}  // namespace
