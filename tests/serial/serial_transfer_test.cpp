// Sending, the receive interrupt and the ring.
#include "serial_fixture.h"

namespace {

// Services the machine until the line has handed over every byte.
void deliver_all(test_support::scripted_line& line) {
  while (!line.incoming.empty()) platform::service();
  // The loop stops as soon as the line is empty; this extra pass serves what the last byte may
  // still need.
  platform::service();
}

}  // namespace

TEST_F(serial_test, put_byte_raises_mcr_before_every_byte) {
  serial port(1, 9600, 0, 8, 1);
  // Forgets the accesses made by the constructor, so that the list below holds the sends alone.
  accesses.clear();
  port.put_text("AB").put_byte(0xFF);
  // Each byte costs a pair of writes, 0x3FC and then the data port 0x3F8, and the pair is repeated
  // even within one put_text.
  const std::vector<recorded_access> expected = {
      {true, 0x3FC, 0x0B, true}, {true, 0x3F8, 'A', false}, {true, 0x3FC, 0x0B, true},
      {true, 0x3F8, 'B', false}, {true, 0x3FC, 0x0B, true}, {true, 0x3F8, 0xFF, false},
  };
  EXPECT_EQ(writes(), expected);
  EXPECT_EQ(com1->sent, (std::vector<std::uint8_t>{'A', 'B', 0xFF}));
}

TEST_F(serial_test, cts_held_low_costs_65535_polls_and_sends_nothing) {
  serial port(1, 9600, 0, 8, 1);
  com1->clear_to_send = false;
  accesses.clear();
  port.put_byte('X');
  EXPECT_EQ(reads_of(0x3FE), 65535);
  // The polls of 0x3FE come first; when they run out, put_byte gives up before it looks at 0x3FD.
  EXPECT_EQ(reads_of(0x3FD), 0);
  EXPECT_TRUE(com1->sent.empty());
}

TEST_F(serial_test, put_text_of_an_empty_text_sends_nothing) {
  serial port(1, 9600, 0, 8, 1);
  accesses.clear();
  port.put_text("");
  EXPECT_TRUE(accesses.empty());
  EXPECT_TRUE(com1->sent.empty());
}

TEST_F(serial_test, received_bytes_come_out_of_get_byte_in_order) {
  serial port(1, 9600, 0, 8, 1);
  // Sixteen bits keep the byte 0xFF, which comes out as 255, apart from -1, which means that
  // nothing waits.
  std::int16_t b = 0;
  port.get_byte(b);
  EXPECT_EQ(b, -1);
  com1->incoming = {0xFF, 0x00, 0x41};
  deliver_all(*com1);
  for (std::int16_t want : {255, 0, 0x41, -1}) {
    port.get_byte(b);
    EXPECT_EQ(b, want);
  }
}

TEST_F(serial_test, flush_drops_what_waits) {
  serial port(1, 9600, 0, 8, 1);
  com1->incoming = {1, 2, 3};
  deliver_all(*com1);
  port.flush();
  std::int16_t b = 0;
  port.get_byte(b);
  EXPECT_EQ(b, -1);
  // Moving rx_read up to rx_write would empty the ring too, but leave rx_write at 3; flush puts it
  // back to 0.
  EXPECT_EQ(port.rx_write, 0);
  com1->incoming = {4};
  deliver_all(*com1);
  port.get_byte(b);
  EXPECT_EQ(b, 4);
}

TEST_F(serial_test, interrupt_reads_one_byte_then_ends_the_interrupt) {
  serial port(1, 9600, 0, 8, 1);
  // With interrupts off, service() brings the byte to the UART but no handler takes it, so the
  // direct call below finds it waiting.
  platform::disable_interrupts();
  com1->incoming = {0x5A};
  platform::service();
  accesses.clear();
  port.receive_interrupt();
  const std::vector<recorded_access> expected = {
      {false, 0x3FA, 0x04, false}, {false, 0x3F8, 0x5A, false}, {true, 0x20, 0x20, false}};
  EXPECT_EQ(accesses, expected);
  EXPECT_TRUE(platform::interrupts_enabled());
}

TEST_F(serial_test, interrupt_on_the_other_line_only_ends_the_interrupt) {
  serial port(1, 9600, 0, 8, 1);
  accesses.clear();
  const platform::interrupt_vector irq3 = platform::get_vector(0x0B);
  irq3.handler(irq3.context);
  // 0x3FA gives 0x01 here, not 0x04, so the data port is left unread; the write to 0x20 is still
  // made.
  const std::vector<recorded_access> expected = {{false, 0x3FA, 0x01, false}, {true, 0x20, 0x20, false}};
  EXPECT_EQ(accesses, expected);
  EXPECT_EQ(port.rx_write, 0);
}

TEST_F(serial_test, full_ring_drops_the_new_byte_and_keeps_the_waiting_ones) {
  serial port(1, 9600, 0, 8, 1);
  // One slot stays empty to tell a full ring from an empty one: of RX_RING_SIZE + 1 bytes sent,
  // RX_RING_SIZE - 1 are kept, so this loop's last byte is dropped along with 0xEE.
  for (int i = 0; i < RX_RING_SIZE; ++i) com1->incoming.push_back(static_cast<std::uint8_t>(i * 7));
  com1->incoming.push_back(0xEE);
  deliver_all(*com1);
  EXPECT_TRUE(port.rx_overflow);
  EXPECT_EQ((port.rx_write + 1) % RX_RING_SIZE, port.rx_read);
  // The UART was emptied each time, so the port still takes new bytes.
  EXPECT_EQ(platform::port_in(0x3FD) & 0x01, 0);
  std::int16_t b = 0;
  for (int i = 0; i < RX_RING_SIZE - 1; ++i) {
    port.get_byte(b);
    ASSERT_EQ(b, static_cast<std::uint8_t>(i * 7)) << i;
  }
  port.get_byte(b);
  EXPECT_EQ(b, -1);
  com1->incoming = {0x42};
  deliver_all(*com1);
  port.get_byte(b);
  EXPECT_EQ(b, 0x42);
}

TEST_F(serial_test, object_that_failed_sends_and_receives_nothing_on_an_earlier_port) {
  {
    serial first(1, 9600, 0, 8, 1);
    // Left unread on purpose: the second object must not hand them out.
    com1->incoming = {1, 2};
    deliver_all(*com1);
  }
  // COM2 has no base address, so port_base still names COM1.
  serial second(2, 9600, 0, 8, 1);
  EXPECT_EQ(second.status, -1);
  accesses.clear();
  second.put_text("HI");
  std::int16_t b = 0;
  second.get_byte(b);
  EXPECT_EQ(b, -1);
  EXPECT_TRUE(com1->sent.empty());
  EXPECT_TRUE(accesses.empty());
}
