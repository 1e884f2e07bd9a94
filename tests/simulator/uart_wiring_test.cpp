// The simulated module wired to COM1 and reached through the UART registers,
// as the serial driver reaches it: the module's line is 9600 bit/s 8N1, and
// a PC set otherwise gets garbled bytes or nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/serial_line.h"
#include "simulator/module.h"
#include "simulator/sim_line.h"

namespace {

constexpr std::uint16_t COM1 = 0x3F8;

void set_line(std::uint16_t divisor, std::uint8_t line_control) {
  platform::port_out(COM1 + 3, 0x80);
  platform::port_out(COM1, static_cast<std::uint8_t>(divisor));
  platform::port_out(COM1 + 1, static_cast<std::uint8_t>(divisor >> 8));
  platform::port_out(COM1 + 3, line_control);
}

// What arrives, read through the registers, until count bytes came or the
// time is up.
std::string read_com1(std::size_t count, std::uint32_t ms) {
  std::string text;
  const std::uint32_t end = platform::millis() + ms;
  while (text.size() < count && platform::millis() < end) {
    if (platform::port_in(COM1 + 5) & 0x01)
      text += static_cast<char>(platform::port_in(COM1));
    else
      platform::idle_until(end);
  }
  return text;
}

class sim_on_com1_test : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::reset_machine();
    std::unique_ptr<platform::serial_line> line;
    auto error = sim::make_line("", line);
    ASSERT_FALSE(error) << *error;
    module = sim::module_of(line.get());
    platform::wire_port(1, std::move(line));
  }
  void TearDown() override {
    platform::reset_pc();
    platform::reset_machine();
  }
  sim::module* module = nullptr;
};

TEST_F(sim_on_com1_test, identification_at9600_bits8_n1_in_twelve_byte_times) {
  set_line(12, 0x03);
  platform::micros start = platform::now_us();
  platform::port_out(COM1, 'H');
  platform::port_out(COM1, 'r');
  EXPECT_EQ(read_com1(11, 1000), "HrORMEK SYS");
  // Two bytes in, then the echoes and the nine reply bytes out, back to back.
  platform::micros took = platform::now_us() - start;
  EXPECT_GE(took, 12 * 1041u);
  EXPECT_LT(took, 12 * 1041u + 2000);
}

TEST_F(sim_on_com1_test, another_rate_or_format_gets_no_identification) {
  struct row {
    const char* name;
    std::uint16_t divisor;
    std::uint8_t line_control;
  };
  for (row r : {row{"4800 bit/s", 24, 0x03}, row{"19200 bit/s", 6, 0x03}, row{"1200 bit/s", 96, 0x03},
                row{"7 data bits", 12, 0x02}, row{"6 data bits", 12, 0x01}}) {
    set_line(r.divisor, r.line_control);
    module->clear_log();
    platform::port_out(COM1, 'H');
    platform::port_out(COM1, 'r');
    std::string got = read_com1(100, 200);
    EXPECT_EQ(got.find("ORMEK SYS"), std::string::npos) << r.name;
    EXPECT_NE(got, "HrORMEK SYS") << r.name;
    EXPECT_EQ(std::count(module->command_log().begin(), module->command_log().end(), "Hr"), 0) << r.name;
  }
}

}  // namespace
