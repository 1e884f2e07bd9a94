// The platform settings: the Windows version's text, and every setting read
// from a scripted environment and put in force.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "platform/trace.h"
#include "tests/support/scratch_folder.h"

namespace platform {
namespace {

// A single minor digit counts as tenths, so "3.1" gives minor 10 exactly as "3.10" does, while
// "3.11" keeps 11 and "4.0" stays 0. The refused rows pin the rest of the format: both parts
// present, one or two minor digits, a dot as separator, and nothing before or after, not even a
// space.
TEST(settings_test, windows_versions_parse_or_are_refused) {
  struct row {
    const char* text;
    bool ok;
    int major, minor;
  } rows[] = {
      {"3.10", true, 3, 10}, {"4.0", true, 4, 0}, {"3.1", true, 3, 10}, {"3.11", true, 3, 11}, {"3.0", true, 3, 0}, {"10.00", true, 10, 0},
      {"", false, 0, 0},     {"3", false, 0, 0},  {"3.", false, 0, 0}, {".10", false, 0, 0},
      {"3.10x", false, 0, 0}, {" 3.10", false, 0, 0}, {"3.100", false, 0, 0}, {"-3.1", false, 0, 0},
      {"3,10", false, 0, 0},
  };
  for (const row& r : rows) {
    auto version = parse_windows_version(r.text);
    // A mismatch has to end the test here, because the accepted rows go on to dereference the
    // result.
    ASSERT_EQ(version.has_value(), r.ok) << '"' << r.text << '"';
    if (r.ok) {
      EXPECT_EQ(version->major, r.major) << r.text;
      EXPECT_EQ(version->minor, r.minor) << r.text;
    }
  }
}

struct environment {
  std::map<std::string, std::string> values;
  // The returned function keeps a pointer to this object and hands out pointers into its map, so
  // the environment must outlive both and stay unchanged meanwhile. A name that is not in the map
  // gives nullptr, whereas one set to "" gives an empty string; the rows below rely on that
  // difference, since an unset drive is accepted and an empty one refused.
  environment_lookup lookup() const {
    return [this](const char* name) -> const char* {
      auto found = values.find(name);
      return found == values.end() ? nullptr : found->second.c_str();
    };
  }
};

TEST(settings_test, every_setting_is_read_and_the_first_bad_one_refused) {
  test_support::scratch_folder scratch("ormek_settings_");
  const std::string folder = scratch.path().string();
  std::string file = folder + "/plain";
  // An empty regular file gives the drive row a path that exists and yet is not a folder.
  std::fclose(std::fopen(file.c_str(), "w"));

  // The order matters for the second row: it is read again by its index after the loop.
  struct row {
    const char* name;
    std::map<std::string, std::string> values;
    const char* refused;  // start of the refusal, nullptr when accepted
  } rows[] = {
      {"defaults", {}, nullptr},
      {"everything", {{"ORMEK_DRIVE_D", folder}, {"ORMEK_WINDOWS", "3.10"}, {"ORMEK_TRACE", folder + "/trace"}},
       nullptr},
      {"COM settings are not the platform's", {{"ORMEK_COM1", "sim:type=9999"}, {"ORMEK_COM2", ""}}, nullptr},
      {"drive not a folder", {{"ORMEK_DRIVE_E", file}}, "ORMEK_DRIVE_E : "},
      {"drive missing", {{"ORMEK_DRIVE_C", folder + "/missing"}}, "ORMEK_DRIVE_C : "},
      {"drive empty", {{"ORMEK_DRIVE_C", ""}}, "ORMEK_DRIVE_C : "},
      {"windows malformed", {{"ORMEK_WINDOWS", "3.1x"}}, "ORMEK_WINDOWS : "},
      {"windows empty", {{"ORMEK_WINDOWS", ""}}, "ORMEK_WINDOWS : "},
      {"trace empty", {{"ORMEK_TRACE", ""}}, "ORMEK_TRACE : "},
  };
  for (const row& r : rows) {
    environment env{r.values};
    platform_settings settings;
    auto error = read_platform_settings(env.lookup(), settings);
    if (!r.refused) {
      EXPECT_FALSE(error) << r.name << ": " << error.value_or("");
    } else {
      ASSERT_TRUE(error) << r.name;
      EXPECT_TRUE(error->starts_with(r.refused)) << r.name << ": " << *error;
      // A refusal must fit on one line, whatever the value or path it quotes.
      EXPECT_EQ(error->find('\n'), std::string::npos) << r.name << ": " << *error;
    }
  }

  // The loop only shows that the full row is accepted; this second reading checks where each value
  // lands.
  environment env{rows[1].values};
  platform_settings settings;
  ASSERT_FALSE(read_platform_settings(env.lookup(), settings));
  // Drives are indexed by letter from 'A', so D is entry 3.
  EXPECT_EQ(settings.drives['D' - 'A'], folder);
  // A drive the environment does not name stays without a value.
  EXPECT_FALSE(settings.drives['C' - 'A']);
  ASSERT_TRUE(settings.windows);
  EXPECT_EQ(settings.windows->major, 3);
  EXPECT_EQ(settings.windows->minor, 10);
  EXPECT_EQ(settings.trace, folder + "/trace");
}

TEST(settings_test, a_refused_value_shows_its_control_bytes_as_hex) {
  // A newline, an escape, DEL and a lone byte above ASCII: each must come out as \x and two
  // digits, while the printable "[2J" after the escape stays as it is.
  environment env{{{"ORMEK_WINDOWS", "3\n\x1b[2J\x7f\xe9"}}};
  platform_settings settings;
  auto error = read_platform_settings(env.lookup(), settings);
  ASSERT_TRUE(error);
  // The literal is split before the "e" because a hex escape takes every hex digit that follows
  // it.
  EXPECT_EQ(*error, "ORMEK_WINDOWS : valeur refus\xC3\xA9" "e \"3\\x0a\\x1b[2J\\x7f\\xe9\" "
                    "(version attendue comme 3.10 ou 4.0)");
}

class apply_test : public ::testing::Test {
 protected:
  // What these tests put in force outlives the settings object, so it is undone after each one,
  // even when an assertion ended it early.
  void TearDown() override {
    close_trace();
    reset_machine();
    set_windows_setting(std::nullopt);
  }
};

TEST_F(apply_test, drives_and_the_windows_version_are_put_in_force) {
  platform_settings settings;
  settings.drives['D' - 'A'] = "/tmp";
  settings.windows = windows_version{4, 0};
  ASSERT_FALSE(apply_platform_settings(settings));
  EXPECT_EQ(drive_folder('D'), std::optional<std::string>("/tmp"));
  ASSERT_TRUE(windows_setting());
  EXPECT_EQ(windows_setting()->major, 4);
}

TEST_F(apply_test, a_trace_file_that_cannot_be_opened_is_refused) {
  platform_settings settings;
  settings.trace = "/nonexistent-folder/trace.txt";
  auto error = apply_platform_settings(settings);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->starts_with("ORMEK_TRACE : ")) << *error;
}

}  // namespace
}  // namespace platform
