// Construction and destruction of the serial port, register by register.
#include "serial_fixture.h"

namespace {

// Builds and destroys serial ports on a simulated PC and checks the register writes, interrupt
// vectors and line state that result. The fixture records each port access with the interrupt flag
// of that moment, so both the order of writes and the stretch run with interrupts off are
// compared. Destruction is tested by letting a port leave an inner scope. The two handlers below
// do nothing; they only stand as earlier owners of the vectors, to be saved and put back.
void handler_a(void*) {}
void handler_b(void*) {}
int context_a = 0;
int context_b = 0;
// The vectors differ in handler and in context, so putting one back in the other's place cannot
// pass unnoticed.
const platform::interrupt_vector vector_a{handler_a, &context_a};
const platform::interrupt_vector vector_b{handler_b, &context_b};

}  // namespace

// The divisor is 115200 / 9600 = 12. Addresses 0x3F8 and 0x3F9 reach it only while the top bit of
// the line control register is set, so the latch must be closed before 0x3F9 can enable the
// receive interrupt. Only the last write happens with interrupts back on.
TEST_F(serial_test, construction_at_9600_8n1_programs_divisor_12_lcr_3_and_opens_irq4) {
  serial port(1, 9600, 0, 8, 1);
  EXPECT_EQ(port.status, 0);
  EXPECT_EQ(port.port_base, 0x3F8);
  const std::vector<recorded_access> expected = {
      {true, 0x3FB, 0x83, false},  // divisor latch open, LCR as read
      {true, 0x3F8, 12, false},    {true, 0x3F9, 0, false},
      {true, 0x3FB, 0x03, false},  // latch closed, LCR restored
      {true, 0x3FB, 0x03, false},  // 8 data bits, no parity, one stop bit
      {true, 0x3FC, 0x08, false},  // OUT2
      {true, 0x3F9, 0x01, false},  // received-data interrupt
      {true, 0x21, 0xA8, false},   // IRQ 4 unmasked
      {true, 0x3FC, 0x0B, true},   // DTR and RTS
  };
  EXPECT_EQ(writes(), expected);
  EXPECT_TRUE(platform::interrupts_enabled());
  EXPECT_TRUE(com1->dtr && com1->rts);
}

// Line control is the parity value plus 4 for two stop bits plus the data bits less 5: 24 + 4 + 2
// = 0x1E for the first row. The rate of 300 gives 384 = 0x180, the one divisor here that needs its
// high byte.
TEST_F(serial_test, divisor_and_line_control_follow_the_arguments) {
  struct row {
    std::int16_t baud, parity, data_bits, stop_bits;
    std::uint16_t divisor;
    std::uint8_t lcr;
  };
  const std::vector<row> rows = {
      {2400, 24, 7, 2, 48, 0x1E}, {1200, 8, 5, 1, 96, 0x08}, {300, 0, 6, 2, 384, 0x05},
      {19200, 0, 8, 1, 6, 0x03},  {9600, 24, 8, 1, 12, 0x1B},
  };
  for (const row& r : rows) {
    fresh_pc();
    serial port(1, r.baud, r.parity, r.data_bits, r.stop_bits);
    std::string name = std::to_string(r.baud) + " " + std::to_string(r.data_bits);
    EXPECT_EQ(port.status, 0) << name;
    std::vector<recorded_access> w = writes();
    // The entries read below go up to index 4, so a shorter list must stop the test first.
    ASSERT_GE(w.size(), 5u) << name;
    EXPECT_EQ(w[1].value, r.divisor & 0xFF) << name;
    EXPECT_EQ(w[2].value, r.divisor >> 8) << name;
    EXPECT_EQ(w[4], (recorded_access{true, 0x3FB, r.lcr, false})) << name;
    EXPECT_EQ(com1->formats.back(), (test_support::scripted_line::format{115200u / r.divisor, r.lcr})) << name;
  }
}

// Each row has one bad argument or an unwired port. The vectors are checked while the object lives
// and again after it is gone, because its destructor must not put back vectors it never saved.
TEST_F(serial_test, failed_construction_opens_nothing) {
  struct row {
    const char* name;
    std::int16_t port_number, baud, parity, data_bits, stop_bits;
  };
  const std::vector<row> rows = {
      {"port 3", 3, 9600, 0, 8, 1},      {"port 0", 0, 9600, 0, 8, 1},
      {"COM2 not wired", 2, 9600, 0, 8, 1}, {"rate 0", 1, 0, 0, 8, 1},
      {"4 data bits", 1, 9600, 0, 4, 1}, {"9 data bits", 1, 9600, 0, 9, 1},
      {"0 stop bits", 1, 9600, 0, 8, 0}, {"3 stop bits", 1, 9600, 0, 8, 3},
      {"parity 16", 1, 9600, 16, 8, 1},  {"parity 1", 1, 9600, 1, 8, 1},
  };
  for (const row& r : rows) {
    fresh_pc();
    platform::set_vector(0x0B, vector_a);
    platform::set_vector(0x0C, vector_b);
    {
      serial port(r.port_number, r.baud, r.parity, r.data_bits, r.stop_bits);
      EXPECT_EQ(port.status, -1) << r.name;
      EXPECT_EQ(platform::get_vector(0x0C), vector_b) << r.name;
    }
    for (const recorded_access& a : writes()) {
      EXPECT_NE(a.port, 0x21) << r.name;
      EXPECT_NE(a.port, 0x3FC) << r.name;
      EXPECT_NE(a.port, 0x2FC) << r.name;
    }
    EXPECT_EQ(platform::get_vector(0x0B), vector_a) << r.name;
    EXPECT_EQ(platform::get_vector(0x0C), vector_b) << r.name;
    EXPECT_EQ(platform::port_in(0x3F9), 0) << r.name;
    // This is the mask from before construction, with bits 3 and 4 set, so both serial interrupts
    // are still masked.
    EXPECT_EQ(platform::port_in(0x21), 0xB8) << r.name;
  }
}

// The state of a port lives on its object: one that cannot select its port
// does not fall back on the base an earlier object selected.
TEST_F(serial_test, a_port_that_cannot_be_selected_after_another_touches_no_uart) {
  { serial earlier(1, 9600, 0, 8, 1); }
  // Taken after the first port has closed, so that any later format change could only come from
  // the unwired one.
  const std::size_t formats = com1->formats.size();
  accesses.clear();
  serial unwired(2, 9600, 0, 8, 1);
  // Sending on a port that failed to open must return without writing a register.
  unwired.put_text("Hr");
  EXPECT_EQ(unwired.status, -1);
  EXPECT_EQ(unwired.port_base, 0);
  EXPECT_EQ(writes(), std::vector<recorded_access>{});
  EXPECT_EQ(com1->formats.size(), formats);
  EXPECT_EQ(com1->sent_text(), "");
  EXPECT_FALSE(com1->dtr);
}

TEST_F(serial_test, base_0x3f8_is_served_on_irq4_and_any_other_on_irq3) {
  test_support::wire_scripted_line(2);
  struct row {
    std::int16_t port_number;
    std::uint16_t base;
    std::uint8_t mask;
  };
  // Starting from 0xB8, COM1 clears bit 4 and gives 0xA8, while COM2 clears bit 3 and gives 0xB0.
  // The second value also depends on the first port having closed at the end of its turn and
  // masked its line again.
  for (row r : {row{1, 0x3F8, 0xA8}, row{2, 0x2F8, 0xB0}}) {
    serial port(r.port_number, 9600, 0, 8, 1);
    EXPECT_EQ(port.port_base, r.base);
    EXPECT_EQ(platform::port_in(0x21), r.mask) << r.port_number;
    EXPECT_EQ(platform::port_in(r.base + 1), 0x01) << r.port_number;
    EXPECT_EQ(platform::port_in(r.base + 4), 0x0B) << r.port_number;
  }
}

TEST_F(serial_test, open_port_points_both_vectors_at_the_handler_and_close_restores_them) {
  platform::set_vector(0x0B, vector_a);
  platform::set_vector(0x0C, vector_b);
  {
    serial port(1, 9600, 0, 8, 1);
    // The handler is given the object it serves.
    const platform::interrupt_vector own{serial::receive_interrupt_of, &port};
    EXPECT_EQ(platform::get_vector(0x0B), own);
    EXPECT_EQ(platform::get_vector(0x0C), own);
    EXPECT_EQ(port.saved_irq3_vector, vector_a);
    EXPECT_EQ(port.saved_irq4_vector, vector_b);
    // Drops the writes made while opening, so the list compared below holds only those of the
    // destructor.
    accesses.clear();
  }
  EXPECT_EQ(platform::get_vector(0x0B), vector_a);
  EXPECT_EQ(platform::get_vector(0x0C), vector_b);
  const std::vector<recorded_access> expected = {
      {true, 0x21, 0xB8, false},   // IRQ 3 and IRQ 4 both masked
      {true, 0x3F9, 0x00, false},  // no UART interrupt
      {true, 0x3FC, 0x03, false},  // OUT2 dropped
      {true, 0x3FC, 0x00, true},   // DTR and RTS dropped
  };
  EXPECT_EQ(writes(), expected);
  EXPECT_FALSE(com1->dtr || com1->rts);
}

TEST_F(serial_test, closing_masks_both_lines_whichever_was_open) {
  test_support::wire_scripted_line(2);
  // Unmasks every line first, so that each bit found set afterwards was set by opening or closing
  // the port.
  platform::port_out(0x21, 0x00);
  { serial port(2, 9600, 0, 8, 1); }
  // 0x18 is bits 3 and 4: COM2 uses only IRQ 3, yet IRQ 4 is masked as well, and the other lines
  // stay unmasked.
  EXPECT_EQ(platform::port_in(0x21), 0x18);
}
