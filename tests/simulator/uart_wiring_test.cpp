// The simulated module wired to COM1 and reached through the UART registers,
// as the serial driver reaches it: the divisor sets the line rate.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/serial_line.h"
#include "simulator/sim_line.h"

namespace {

constexpr std::uint16_t COM1 = 0x3F8;

void set_divisor(std::uint16_t divisor) {
  platform::port_out(COM1 + 3, 0x80);
  platform::port_out(COM1, static_cast<std::uint8_t>(divisor));
  platform::port_out(COM1 + 1, static_cast<std::uint8_t>(divisor >> 8));
  platform::port_out(COM1 + 3, 0x03);
}

std::string read_com1(std::size_t count) {
  std::string text;
  for (int turns = 0; text.size() < count && turns < 100000; ++turns) {
    if (platform::port_in(COM1 + 5) & 0x01)
      text += static_cast<char>(platform::port_in(COM1));
    else
      platform::idle();
  }
  return text;
}

class sim_on_com1_test : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::reset_machine();
    platform::reset_pc();
    std::string error;
    auto line = sim::make_line("", error);
    ASSERT_TRUE(line) << error;
    platform::wire_port(1, std::move(line));
  }
  void TearDown() override {
    platform::reset_pc();
    platform::reset_machine();
  }
};

TEST_F(sim_on_com1_test, identification_at_the_divisors_rate) {
  struct row {
    std::uint16_t divisor;
    platform::micros byte_us;
  };
  for (row r : {row{12, 1041}, row{96, 8333}}) {  // 9600 and 1200 bit/s
    set_divisor(r.divisor);
    platform::micros start = platform::now_us();
    platform::port_out(COM1, 'H');
    platform::port_out(COM1, 'r');
    EXPECT_EQ(read_com1(11), "HrORMEK SYS") << "divisor " << r.divisor;
    // Two bytes in, then the echoes and the nine reply bytes out, back to back.
    platform::micros took = platform::now_us() - start;
    EXPECT_GE(took, 12 * r.byte_us) << "divisor " << r.divisor;
    EXPECT_LT(took, 12 * r.byte_us + 2000) << "divisor " << r.divisor;
  }
}

}  // namespace
