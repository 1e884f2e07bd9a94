// The Windows version setting's text.
#include <gtest/gtest.h>

#include "platform/settings.h"

namespace platform {
namespace {

TEST(settings_test, windows_versions_parse_or_are_refused) {
  struct row {
    const char* text;
    bool ok;
    int major, minor;
  } rows[] = {
      {"3.10", true, 3, 10}, {"4.0", true, 4, 0}, {"3.1", true, 3, 1}, {"10.00", true, 10, 0},
      {"", false, 0, 0},     {"3", false, 0, 0},  {"3.", false, 0, 0}, {".10", false, 0, 0},
      {"3.10x", false, 0, 0}, {" 3.10", false, 0, 0}, {"3.100", false, 0, 0}, {"-3.1", false, 0, 0},
      {"3,10", false, 0, 0},
  };
  for (const row& r : rows) {
    auto version = parse_windows_version(r.text);
    ASSERT_EQ(version.has_value(), r.ok) << '"' << r.text << '"';
    if (r.ok) {
      EXPECT_EQ(version->major, r.major) << r.text;
      EXPECT_EQ(version->minor, r.minor) << r.text;
    }
  }
}

}  // namespace
}  // namespace platform
