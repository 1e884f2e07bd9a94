// The platform settings read from a scripted environment.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/files.h"
#include "platform/pc.h"
#include "platform/serial_line.h"
#include "platform/settings.h"
#include "platform/setup/boot_settings.h"
#include "platform/trace.h"

namespace platform {
namespace {

using wiring = port_setting::wiring;

// Platform settings are parsed from a map that stands in for the process environment, then applied
// to the global machine state. Reading and applying are separate steps: reading fills a
// boot_settings or returns a refusal text, and applying wires ports, maps drives, sets the Windows
// version and opens the trace. A refusal starts with the variable's name, so the tests can tell
// which setting was at fault.
struct environment {
  std::map<std::string, std::string> values;
  environment_lookup lookup() const {
    // The lookup holds a pointer to this object and hands out pointers into its strings, so the
    // environment must outlive the lookup and stay unchanged while the results are in use.
    return [this](const char* name) -> const char* {
      auto found = values.find(name);
      return found == values.end() ? nullptr : found->second.c_str();
    };
  }
};

TEST(boot_settings_test, ports_parse_or_are_refused) {
  struct row {
    const char* value;  // nullptr: unset
    bool ok;
    wiring kind;
    const char* text;
  } rows[] = {
      {nullptr, true, wiring::TTY, "/dev/ttyS0"},
      {"/dev/ttyUSB0", true, wiring::TTY, "/dev/ttyUSB0"},
      {"/dev/does-not-exist", true, wiring::TTY, "/dev/does-not-exist"},
      {"none", true, wiring::NONE, ""},
      {"sim", true, wiring::SIM, ""},
      {"sim:", true, wiring::SIM, ""},
      {"sim:type=27128,pace=fast", true, wiring::SIM, "type=27128,pace=fast"},
      {"sim:type=99", false, wiring::NONE, ""},
      {"sim:nonsense", false, wiring::NONE, ""},
      {"", false, wiring::NONE, ""},
  };
  for (const row& r : rows) {
    port_setting port;
    // The default path applies to an unset variable alone. A variable set to the empty string is
    // refused, and a device path is accepted without looking for the device.
    auto error = parse_port_setting("ORMEK_COM1", r.value, "/dev/ttyS0", port);
    const char* shown = r.value ? r.value : "(unset)";
    ASSERT_EQ(!error.has_value(), r.ok) << shown << ": " << error.value_or("");
    if (r.ok) {
      EXPECT_EQ(port.kind, r.kind) << shown;
      EXPECT_EQ(port.text, r.text) << shown;
    } else {
      EXPECT_TRUE(error->starts_with("ORMEK_COM1 : ")) << *error;
      // The refusal text carries no line break, so that it fits on one line when shown.
      EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
    }
  }
}

TEST(boot_settings_test, every_setting_is_read_and_the_first_bad_one_refused) {
  char pattern[] = "/tmp/ormek_boot_XXXXXX";
  // mkdtemp writes the real folder name over the X's, so the pattern must be a writable array and
  // is copied to folder afterwards.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string folder = pattern;
  std::string file = folder + "/plain";
  // An existing plain file serves for the row where a drive must be refused although its path
  // exists.
  std::fclose(std::fopen(file.c_str(), "w"));

  struct row {
    const char* name;
    std::map<std::string, std::string> values;
    const char* refused;  // start of the refusal, nullptr when accepted
  } rows[] = {
      {"defaults", {}, nullptr},
      {"everything", {{"ORMEK_COM1", "sim"}, {"ORMEK_COM2", "none"}, {"ORMEK_DRIVE_D", folder},
                      {"ORMEK_WINDOWS", "3.10"}, {"ORMEK_TRACE", folder + "/trace"}}, nullptr},
      {"bad COM2", {{"ORMEK_COM2", "sim:type=99"}}, "ORMEK_COM2 : "},
      {"drive not a folder", {{"ORMEK_DRIVE_E", file}}, "ORMEK_DRIVE_E : "},
      {"drive missing", {{"ORMEK_DRIVE_C", folder + "/missing"}}, "ORMEK_DRIVE_C : "},
      {"drive empty", {{"ORMEK_DRIVE_C", ""}}, "ORMEK_DRIVE_C : "},
      {"windows malformed", {{"ORMEK_WINDOWS", "3.1x"}}, "ORMEK_WINDOWS : "},
      {"windows empty", {{"ORMEK_WINDOWS", ""}}, "ORMEK_WINDOWS : "},
      {"trace empty", {{"ORMEK_TRACE", ""}}, "ORMEK_TRACE : "},
  };
  for (const row& r : rows) {
    environment env{r.values};
    // Settings are new for each row, so values from an accepted row cannot leak into the next.
    boot_settings settings;
    auto error = read_boot_settings(env.lookup(), settings);
    if (!r.refused) {
      EXPECT_FALSE(error) << r.name << ": " << error.value_or("");
    } else {
      ASSERT_TRUE(error) << r.name;
      EXPECT_TRUE(error->starts_with(r.refused)) << r.name << ": " << *error;
    }
  }

  // Index 1 is the "everything" row; a row inserted before it would break the checks below.
  environment env{rows[1].values};
  boot_settings settings;
  ASSERT_FALSE(read_boot_settings(env.lookup(), settings));
  EXPECT_EQ(settings.ports[0].kind, wiring::SIM);
  EXPECT_EQ(settings.ports[1].kind, wiring::NONE);
  // Drives are indexed by letter, so 'D' - 'A' is slot 3. A drive that is not named stays empty
  // here, even C.
  EXPECT_EQ(settings.drives['D' - 'A'], folder);
  EXPECT_FALSE(settings.drives['C' - 'A']);
  ASSERT_TRUE(settings.windows);
  EXPECT_EQ(settings.windows->major, 3);
  // The part after the dot is read as a whole number: "3.10" gives minor 10, not 1.
  EXPECT_EQ(settings.windows->minor, 10);
  EXPECT_EQ(settings.trace, folder + "/trace");
  std::filesystem::remove_all(folder);
}

// Applying settings changes state shared by the whole process, so the trace, ports, drives and
// Windows version are all put back after each test.
class apply_test : public ::testing::Test {
 protected:
  void TearDown() override {
    close_trace();
    reset_pc();
    reset_drives();
    set_windows_setting(std::nullopt);
  }
};

TEST_F(apply_test, ormekdos_wires_its_ports_and_a_missing_device_counts_as_nothing) {
  boot_settings settings;
  settings.ports[0] = {wiring::SIM, "pace=fast"};
  // A device that is absent is no error when applied: the port is left unwired and its BIOS word
  // stays 0, just as if nothing were attached.
  settings.ports[1] = {wiring::TTY, "/dev/ormek-no-such-device"};
  settings.drives['D' - 'A'] = "/tmp";
  settings.windows = windows_version{4, 0};
  // The call returns an error text or nothing, so a false result means success.
  ASSERT_FALSE(apply_boot_settings(settings, program_kind::ORMEKDOS));
  EXPECT_NE(wired_line(1), nullptr);
  EXPECT_EQ(wired_line(2), nullptr);
  EXPECT_EQ(bios_word(0x40, 0), 0x3F8);
  EXPECT_EQ(bios_word(0x40, 2), 0);
  EXPECT_EQ(drive_folder('D'), std::optional<std::string>("/tmp"));
  ASSERT_TRUE(windows_setting());
  EXPECT_EQ(windows_setting()->major, 4);
}

TEST_F(apply_test, install_wires_no_port) {
  boot_settings settings;
  settings.ports[0] = {wiring::SIM, ""};
  // The same simulated port that ORMEKDOS would wire is passed over for INSTALL, and the call
  // still succeeds.
  ASSERT_FALSE(apply_boot_settings(settings, program_kind::INSTALL));
  EXPECT_EQ(wired_line(1), nullptr);
  EXPECT_EQ(bios_word(0x40, 0), 0);
}

TEST_F(apply_test, a_trace_file_that_cannot_be_opened_is_refused) {
  boot_settings settings;
  // The path is not checked until the trace is opened, so this refusal comes from applying the
  // settings rather than from reading them.
  settings.trace = "/nonexistent-folder/trace.txt";
  auto error = apply_boot_settings(settings, program_kind::ORMEKDOS);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->starts_with("ORMEK_TRACE : ")) << *error;
}

}  // namespace
}  // namespace platform
