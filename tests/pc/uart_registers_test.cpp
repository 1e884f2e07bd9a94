// The UART register model and the port bus.
#include <string>
#include <vector>

#include "pc_fixture.h"

using platform::port_in;
using platform::port_out;
using test_support::scripted_line;

namespace {

// Drives the UART model through its I/O ports, as a DOS driver would, and checks the effect on a
// scripted line and on the registers read back. Port writes reach the line as sent bytes, formats
// and modem lines; bytes queued in the line's incoming come back through the data register. COM1
// answers at 0x3F8 and COM2 at 0x2F8. A line must be wired before the writes whose effect on it is
// checked.
struct port_write {
  std::uint16_t port;
  std::uint8_t value;
};

void write_all(const std::vector<port_write>& writes) {
  for (const port_write& w : writes) port_out(w.port, w.value);
}

}  // namespace

// A format is reported when a write to the line control register leaves bit 0x80, the divisor
// latch, clear, and then only if rate or format differs from the last one reported.
TEST_F(pc_test, line_hears_format_when_the_latch_closes_and_something_changed) {
  struct row {
    const char* name;
    std::vector<port_write> writes;
    std::vector<scripted_line::format> heard;  // after the one given at wiring
  };
  // The rate is 115200 divided by the 16-bit divisor: 48 gives 2400, and 0x01 over 0x80 is 384,
  // giving 300. Divisor 12 gives 9600, the rate set at wiring, so that row hears nothing.
  const std::vector<row> rows = {
      {"2400 bit/s", {{0x3FB, 0x83}, {0x3F8, 48}, {0x3F9, 0}, {0x3FB, 0x03}}, {{2400, 0x03}}},
      {"same rate again", {{0x3FB, 0x83}, {0x3F8, 12}, {0x3F9, 0}, {0x3FB, 0x03}}, {}},
      {"high byte of the divisor", {{0x3FB, 0x80}, {0x3F8, 0x80}, {0x3F9, 0x01}, {0x3FB, 0x03}}, {{300, 0x03}}},
      {"format without the latch", {{0x3FB, 0x1F}}, {{9600, 0x1F}}},
      {"latch opened, nothing heard until it closes", {{0x3FB, 0x80}, {0x3F8, 6}}, {}},
      {"rate and format at once", {{0x3FB, 0x83}, {0x3F8, 1}, {0x3F9, 0}, {0x3FB, 0x07}}, {{115200, 0x07}}},
  };
  for (const row& r : rows) {
    // Starting each row afresh puts the UART back at 9600 and 0x03, the state that the expected
    // lists build on.
    platform::reset_pc();
    scripted_line& line = test_support::wire_scripted_line(1);
    write_all(r.writes);
    std::vector<scripted_line::format> heard = {{9600, 0x03}};
    heard.insert(heard.end(), r.heard.begin(), r.heard.end());
    EXPECT_EQ(line.formats, heard) << r.name;
  }
}

TEST_F(pc_test, divisor_latch_reads_back_and_hides_data_and_ier) {
  test_support::wire_scripted_line(2);
  // The interrupt enable register gets 0x01 before the latch opens; the later 0x12 to the same
  // port then lands in the divisor's high byte and must not overwrite it.
  write_all({{0x2F9, 0x01}, {0x2FB, 0x80}, {0x2F8, 0x34}, {0x2F9, 0x12}});
  EXPECT_EQ(port_in(0x2F8), 0x34);
  EXPECT_EQ(port_in(0x2F9), 0x12);
  port_out(0x2FB, 0x03);
  EXPECT_EQ(port_in(0x2F9), 0x01);
  EXPECT_EQ(port_in(0x2FB), 0x03);
}

TEST_F(pc_test, transmitter_hands_each_byte_to_the_line) {
  scripted_line& line = test_support::wire_scripted_line(1);
  for (std::uint8_t b : {0x41, 0x00, 0xFF}) {
    // Bit 0x20 of the line status says that the transmitter can take a byte. It must be set again
    // straight after the previous byte, or a polling driver would stall.
    EXPECT_EQ(port_in(0x3FD) & 0x20, 0x20);
    port_out(0x3F8, b);
  }
  EXPECT_EQ(line.sent, (std::vector<std::uint8_t>{0x41, 0x00, 0xFF}));
}

TEST_F(pc_test, receiver_takes_one_byte_per_service_when_its_register_is_empty) {
  scripted_line& line = test_support::wire_scripted_line(1);
  line.incoming = {0x10, 0x20};
  port_out(0x3F9, 0x01);
  // IIR, LSR (data ready), then the byte; the next byte waits for the read.
  EXPECT_EQ(port_in(0x3FA), 0x04);
  // 0x61 is the idle transmitter's 0x60 plus 0x01 for data ready. Reading the status twice must
  // not consume the byte.
  EXPECT_EQ(port_in(0x3FD), 0x61);
  EXPECT_EQ(port_in(0x3FD), 0x61);
  EXPECT_EQ(line.incoming.size(), 1u);
  EXPECT_EQ(port_in(0x3F8), 0x10);
  // The second byte arrives with no status poll in between, since the first read emptied the
  // receive register.
  EXPECT_EQ(port_in(0x3F8), 0x20);
  EXPECT_EQ(port_in(0x3FD), 0x60);
  EXPECT_EQ(port_in(0x3FA), 0x01);
}

TEST_F(pc_test, iir_reports_received_data_only_when_its_interrupt_is_enabled) {
  scripted_line& line = test_support::wire_scripted_line(1);
  line.incoming = {0x55};
  // The byte is there, but with its interrupt disabled the register reads 0x01, nothing pending;
  // enabling it afterwards still reports the same byte as 0x04.
  EXPECT_EQ(port_in(0x3FA), 0x01);
  port_out(0x3F9, 0x01);
  EXPECT_EQ(port_in(0x3FA), 0x04);
}

TEST_F(pc_test, modem_lines_follow_mcr_and_cts_follows_the_line) {
  scripted_line& line = test_support::wire_scripted_line(1);
  struct row {
    std::uint8_t mcr;
    bool dtr, rts;
  };
  for (row r : {row{0x0B, true, true}, row{0x01, true, false}, row{0x02, false, true}, row{0x08, false, false}}) {
    port_out(0x3FC, r.mcr);
    EXPECT_EQ(line.dtr, r.dtr) << int(r.mcr);
    EXPECT_EQ(line.rts, r.rts) << int(r.mcr);
    EXPECT_EQ(port_in(0x3FC), r.mcr);
  }
  line.clear_to_send = false;
  // Bit 0x10 of the modem status is CTS, read from the line's present state at each poll.
  EXPECT_EQ(port_in(0x3FE) & 0x10, 0);
  line.clear_to_send = true;
  EXPECT_EQ(port_in(0x3FE) & 0x10, 0x10);
}

TEST_F(pc_test, port_wired_to_nothing_keeps_its_registers_but_no_cts) {
  port_out(0x3FB, 0x1B);
  EXPECT_EQ(port_in(0x3FB), 0x1B);
  EXPECT_EQ(port_in(0x3FE), 0x00);
  port_out(0x3F8, 0x41);
}

TEST_F(pc_test, unmapped_ports_read_ff) {
  // These lie just outside the two UARTs' seven registers, 0x3F8 to 0x3FE and 0x2F8 to 0x2FE, or
  // belong to no device modelled here.
  for (std::uint16_t port : {0x3F7, 0x3FF, 0x2F7, 0x2FF, 0x22, 0x1F, 0x60}) EXPECT_EQ(port_in(port), 0xFF) << port;
}

TEST_F(pc_test, bios_words_follow_the_wiring) {
  EXPECT_EQ(platform::bios_word(0x40, 0), 0);
  EXPECT_EQ(platform::bios_word(0x40, 2), 0);
  test_support::wire_scripted_line(2);
  EXPECT_EQ(platform::bios_word(0x40, 0), 0);
  EXPECT_EQ(platform::bios_word(0x40, 2), 0x2F8);
  test_support::wire_scripted_line(1);
  EXPECT_EQ(platform::bios_word(0x40, 0), 0x3F8);
  // Segment 0 offset 0x402 is the same address as 0x40:2, because 0x40 * 16 + 2 = 0x402.
  EXPECT_EQ(platform::bios_word(0, 0x402), 0x2F8);
  platform::wire_port(1, nullptr);
  EXPECT_EQ(platform::bios_word(0x40, 0), 0);
  EXPECT_EQ(platform::wired_line(1), nullptr);
}

TEST_F(pc_test, observer_sees_each_access_with_its_value) {
  std::vector<platform::port_access> seen;
  platform::set_port_observer([&](const platform::port_access& a) { seen.push_back(a); });
  port_out(0x21, 0xA8);
  port_in(0x21);
  port_in(0x3FF);
  // The read of 0x21 gives back the value written, and a read of an unmapped port is still
  // observed, with 0xFF.
  EXPECT_EQ(seen, (std::vector<platform::port_access>{{true, 0x21, 0xA8}, {false, 0x21, 0xA8}, {false, 0x3FF, 0xFF}}));
}
