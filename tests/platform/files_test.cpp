// DOS file services and the drive table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/support/file_contents.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class files_test : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ormek_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    map_drive('D', root);
  }
  void TearDown() override {
    reset_drives();
    fs::remove_all(root);
  }
  std::string root;
};

TEST_F(files_test, drive_names_map_through_the_table) {
  struct row {
    const char* name;
    std::optional<std::string> path;
  } rows[] = {
      {"D:\\ORMEK\\X.BIN", root + "/ORMEK/X.BIN"},
      {"d:\\a\\b", root + "/a/b"},
      {"D:X.BIN", root + "/X.BIN"},
      {"D:\\", root + "/"},
      {"Q:\\X.BIN", std::nullopt},
      {"ORMEKDOS.HLP", "ORMEKDOS.HLP"},
      {"sub/file.bin", "sub/file.bin"},
      {"/tmp/x", "/tmp/x"},
  };
  for (const row& r : rows) EXPECT_EQ(host_path(r.name), r.path) << r.name;
}

TEST_F(files_test, existing_files_are_found_whatever_the_case_of_the_name) {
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
  const std::string relative = root.substr(1) + "/ormek/SUB/demo.bin";
  const fs::path before = fs::current_path();
  fs::current_path("/");
  EXPECT_TRUE(file_exists(relative.c_str()));
  EXPECT_EQ(host_path(relative.c_str()), root.substr(1) + "/Ormek/Sub/DEMO.BIN");
  fs::current_path(before);
}

TEST_F(files_test, default_table_has_c_as_home_and_nothing_else) {
  reset_drives();
  const char* home = std::getenv("HOME");
  if (home && *home) {
    EXPECT_EQ(drive_folder('C'), std::optional<std::string>(home));
  }
  EXPECT_FALSE(drive_folder('D'));
  map_drive('C', "");
  EXPECT_FALSE(drive_folder('c'));
}

TEST_F(files_test, write_read_seek_length_round_trip) {
  int h = file_open("D:\\DATA.BIN", OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE | OPEN_BINARY);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "hello\r\nworld", 12), 12);
  EXPECT_EQ(file_close(h), 0);
  h = file_open("D:\\DATA.BIN", OPEN_READ | OPEN_BINARY);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_length(h), 12);
  EXPECT_EQ(file_seek(h, 7, SEEK_FROM_START), 7);
  char buffer[16] = {};
  EXPECT_EQ(file_read(h, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer), "world");
  EXPECT_EQ(file_read(h, buffer, sizeof buffer), 0);
  EXPECT_EQ(file_seek(h, -2, SEEK_FROM_END), 10);
  EXPECT_EQ(file_seek(h, 1, SEEK_FROM_CURRENT), 11);
  file_close(h);
  // Truncate empties, plain write keeps.
  h = file_open("D:\\DATA.BIN", OPEN_WRITE);
  file_write(h, "J", 1);
  file_close(h);
  EXPECT_EQ(test_support::read_file(root + "/DATA.BIN"), "Jello\r\nworld");
  h = file_open("D:\\DATA.BIN", OPEN_WRITE | OPEN_TRUNCATE);
  EXPECT_EQ(file_length(h), 0);
  file_close(h);
}

TEST_F(files_test, failures) {
  EXPECT_EQ(file_open("D:\\MISSING.BIN", OPEN_READ), -1);
  EXPECT_EQ(file_open("Q:\\X.BIN", OPEN_READ | OPEN_WRITE | OPEN_CREATE), -1);
  ASSERT_EQ(make_directory("D:\\SUB"), 0);
  EXPECT_EQ(make_directory("D:\\SUB"), -1);
  EXPECT_EQ(file_open("D:\\SUB", OPEN_READ), -1);
  EXPECT_EQ(file_open("D:\\SUB", OPEN_READ_WRITE), -1);
  EXPECT_EQ(file_delete("D:\\MISSING.BIN"), -1);
  EXPECT_EQ(file_write(-1, "x", 1), -1);
  EXPECT_EQ(file_read(-1, nullptr, 0), -1);
  EXPECT_EQ(file_length(-1), -1);
}

TEST_F(files_test, existence_creation_mode_and_delete) {
  EXPECT_TRUE(file_exists("D:\\"));
  EXPECT_FALSE(file_exists("D:\\NEW.TXT"));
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
  EXPECT_FALSE(file_exists("/dev/null"));
}

}  // namespace
}  // namespace platform
