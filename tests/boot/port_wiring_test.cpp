// The COM settings read from a scripted environment, and the ports wired.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "boot/port_report.h"
#include "program/program.h"
#include "boot/port_wiring.h"
#include "platform/pc.h"
#include "platform/serial_line.h"

namespace boot {
namespace {

using kind = port_wiring::kind;

// A device path is accepted without looking for the device, whereas simulator options are checked
// during parsing. The text kept for a simulator is what follows "sim:", so "sim" and "sim:" give
// the same wiring.
TEST(port_wiring_test, wirings_parse_or_are_refused) {
  struct row {
    const char* value;
    bool ok;
    kind line;
    const char* text;
  } rows[] = {
      {"/dev/ttyUSB0", true, kind::TTY, "/dev/ttyUSB0"},
      {"/dev/does-not-exist", true, kind::TTY, "/dev/does-not-exist"},
      {"none", true, kind::NONE, ""},
      {"sim", true, kind::SIM, ""},
      {"sim:", true, kind::SIM, ""},
      {"sim:type=27128,pace=fast", true, kind::SIM, "type=27128,pace=fast"},
      {"sim:type=99", false, kind::NONE, ""},
      {"sim:nonsense", false, kind::NONE, ""},
      {"", false, kind::NONE, ""},
  };
  for (const row& r : rows) {
    port_wiring port;
    auto error = parse_port_wiring("ORMEK_COM1", r.value, port);
    // An assertion that stops the test, because the refusal branch below dereferences error and
    // must not be reached without one.
    ASSERT_EQ(!error.has_value(), r.ok) << r.value << ": " << error.value_or("");
    if (r.ok) {
      EXPECT_EQ(port.line, r.line) << r.value;
      EXPECT_EQ(port.text, r.text) << r.value;
    } else {
      EXPECT_TRUE(error->starts_with("ORMEK_COM1 : ")) << *error;
      // The message has to stay on one line, without a newline of its own.
      EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
    }
  }
}

TEST(port_wiring_test, unset_ports_are_the_first_serial_devices_and_a_bad_one_is_named) {
  std::map<std::string, std::string> values;
  // Behaves like getenv: a null pointer for an unset name, which differs from a name set to empty
  // text. It captures the map by reference, so each reassignment of values below is seen by the
  // next read.
  auto lookup = [&values](const char* name) -> const char* {
    auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.c_str();
  };
  std::array<port_wiring, 2> ports;
  ASSERT_FALSE(read_port_settings(lookup, ports));
  EXPECT_EQ(ports[0].line, kind::TTY);
  EXPECT_EQ(ports[0].text, "/dev/ttyS0");
  EXPECT_EQ(ports[1].text, "/dev/ttyS1");

  values = {{"ORMEK_COM1", "sim"}, {"ORMEK_COM2", "none"}};
  ASSERT_FALSE(read_port_settings(lookup, ports));
  EXPECT_EQ(ports[0].line, kind::SIM);
  EXPECT_EQ(ports[1].line, kind::NONE);

  // ORMEK_COM1 is unset here and falls back to its default, so the refusal can come only from the
  // second port, and the prefix shows that the right setting is named.
  values = {{"ORMEK_COM2", "sim:type=99"}};
  auto error = read_port_settings(lookup, ports);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->starts_with("ORMEK_COM2 : ")) << *error;
}

// Wiring a port changes state shared by the whole process. TearDown also runs after a failed
// assertion, so one test's lines and notes do not leak into the next.
class wire_port_test : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::reset_pc();
    reset_program();
  }
};

TEST_F(wire_port_test, the_simulator_wires_a_port_and_a_missing_device_counts_as_nothing) {
  ASSERT_FALSE(wire_port(1, {kind::SIM, "pace=fast"}, "ORMEK_COM1"));
  // A device that is missing is no error: the call succeeds and the port is left without a line.
  ASSERT_FALSE(wire_port(2, {kind::TTY, "/dev/ormek-no-such-device"}, "ORMEK_COM2"));
  EXPECT_NE(platform::wired_line(1), nullptr);
  EXPECT_EQ(platform::wired_line(2), nullptr);
  // Segment 0x40 is the BIOS data area, whose first words hold the base addresses of the serial
  // ports: offset 0 for COM1, offset 2 for COM2. 0x3F8 is the usual COM1 address, and 0 tells a
  // program that the port is absent.
  EXPECT_EQ(platform::bios_word(0x40, 0), 0x3F8);
  EXPECT_EQ(platform::bios_word(0x40, 2), 0);

  // Wiring the same port again to nothing must undo the first wiring, both the line and its BIOS
  // word.
  ASSERT_FALSE(wire_port(1, {kind::NONE, ""}, "ORMEK_COM1"));
  EXPECT_EQ(platform::wired_line(1), nullptr);
  EXPECT_EQ(platform::bios_word(0x40, 0), 0);
}

// The refusal is kept per port, so port 1, which was not wired here, has none. The note lasts
// beyond wire_port and goes away with reset_program.
TEST_F(wire_port_test, what_a_port_met_is_noted_until_the_program_is_replaced) {
  ASSERT_FALSE(wire_port(2, {kind::TTY, "/dev/ormek-no-such-device"}, "ORMEK_COM2"));
  EXPECT_EQ(noted_refusal(2), platform::tty_refusal::NO_SUCH_DEVICE);
  EXPECT_EQ(noted_refusal(1), std::nullopt);
  EXPECT_NE(port_reports_line(), "");

  reset_program();
  EXPECT_EQ(noted_refusal(2), std::nullopt);
  EXPECT_EQ(port_reports_line(), "");
}

// The options are well formed, so the failure appears only when the simulator is built and its
// source file is needed. The message must start with the setting name passed in, whichever it is,
// and the port must stay unwired.
TEST_F(wire_port_test, a_simulator_that_cannot_be_built_is_refused_by_its_setting) {
  for (const char* setting : {"ORMEK_COM2", "--port"}) {
    auto error = wire_port(2, {kind::SIM, "source=/nonexistent-folder/source.bin"}, setting);
    ASSERT_TRUE(error) << setting;
    // The literal is split after the escape because 'e' is a hex digit and would otherwise be read
    // as part of it.
    EXPECT_TRUE(error->starts_with(std::string(setting) + " : valeur refus\xC3\xA9" "e \"sim:source=")) << *error;
    EXPECT_EQ(platform::wired_line(2), nullptr);
  }
}

// Needs no fixture, since the wiring and the refusal are passed in as arguments. A simulator
// without options is shown as "sim", one with options as "sim:" followed by them.
TEST(port_report_test, each_port_says_what_it_was_wired_to_and_why_it_gave_nothing) {
  using platform::tty_refusal;
  const struct {
    port_wiring wiring;
    tty_refusal refused;
    const char* line;
  } rows[] = {
      {{kind::NONE, ""}, tty_refusal::NONE, "COM2 : reli\xC3\xA9 \xC3\xA0 rien (none)"},
      {{kind::SIM, ""}, tty_refusal::NONE, "COM2 (sim) : ouvert, mais aucune r\xC3\xA9ponse ORMEK SYS"},
      {{kind::SIM, "silent_after=0"}, tty_refusal::NONE,
       "COM2 (sim:silent_after=0) : ouvert, mais aucune r\xC3\xA9ponse ORMEK SYS"},
      {{kind::TTY, "/dev/ttyUSB0"}, tty_refusal::NO_SUCH_DEVICE,
       "COM2 (/dev/ttyUSB0) : p\xC3\xA9riph\xC3\xA9rique inexistant"},
      {{kind::TTY, "/dev/ttyS1"}, tty_refusal::PERMISSION_DENIED,
       "COM2 (/dev/ttyS1) : acc\xC3\xA8s refus\xC3\xA9 (rejoindre le groupe dialout : sudo usermod -aG dialout "
       "$USER, puis ouvrir une nouvelle session)"},
      {{kind::TTY, "/dev/tty"}, tty_refusal::OWN_TERMINAL,
       "COM2 (/dev/tty) : c'est le terminal du programme lui-m\xC3\xAAme"},
  };
  for (const auto& r : rows) EXPECT_EQ(port_report(2, r.wiring, r.refused), r.line);
}

}  // namespace
}  // namespace boot
