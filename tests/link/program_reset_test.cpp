// Resetting the program replaces it whole: every part is at its start
// value, and the serial object it held closes on the machine still there.
#include <cstring>

#include "link_fixture.h"
#include "platform/pc.h"
#include "serial/uart_ports.h"

namespace link_test {
namespace {

using program_reset = link_fixture;

TEST_F(program_reset, every_part_starts_again_and_the_held_port_gives_its_interrupt_back) {
  open_link();
  ASSERT_EQ(the_program().link_port->status, 0);
  ASSERT_NE(platform::get_vector(uart_port::IRQ4_VECTOR), platform::interrupt_vector{});
  program& used = the_program();
  std::memset(used.prog_buffer, 0x55, sizeof used.prog_buffer);
  std::memset(used.fuse_map, 0x55, sizeof used.fuse_map);
  used.buffer_checksum = 0x1234;
  used.buffer_kind = BUFFER_MACH;
  used.module_version_code = 0x300;
  used.eprom_type = 3;
  used.screen_kit.bar_cells = 9;
  used.screen_kit.input_line[0] = 'A';
  used.shown_kind = BUFFER_EPROM;

  reset_program();

  // The port closed: its receive interrupt off and the vectors as before.
  EXPECT_EQ(platform::get_vector(uart_port::IRQ4_VECTOR), platform::interrupt_vector{});
  EXPECT_EQ(platform::port_in(uart_port::COM1_BASE + uart_port::IER), 0);
  const program& fresh = the_program();
  EXPECT_EQ(fresh.link_port.get(), nullptr);
  for (int i = 0; i < PROG_BUFFER_SIZE; ++i) ASSERT_EQ(fresh.prog_buffer[i], 0) << "image byte " << i;
  for (int r = 0; r < FUSE_ROWS; ++r)
    for (int c = 0; c < FUSE_ROW_STRIDE; ++c) ASSERT_EQ(fresh.fuse_map[r][c], 0) << "row " << r << " column " << c;
  EXPECT_EQ(fresh.buffer_checksum, 0);
  EXPECT_EQ(fresh.buffer_kind, BUFFER_EMPTY);
  EXPECT_EQ(fresh.module_version_code, 0);
  EXPECT_EQ(fresh.eprom_type, 0);
  EXPECT_EQ(fresh.screen_kit.bar_cells, 0);
  EXPECT_EQ(fresh.screen_kit.input_line[0], '\0');
  EXPECT_EQ(fresh.shown_kind, BUFFER_EMPTY);
  EXPECT_EQ(fresh.sink, nullptr);
}

}  // namespace
}  // namespace link_test
