// The serial trace: a line per byte as the UART moves it.
#include <unistd.h>

#include <string>

#include "pc_fixture.h"
#include "platform/clock.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

// Bytes go through the UART ports of a scripted line while the trace is open, and the file is
// compared whole after closing. The expected stamps come from the pauses made here: 12 ms, then 1
// ms more.
TEST_F(pc_test, trace_writes_a_line_per_byte_in_both_directions) {
  test_support::scratch_folder dir("ormek_trace_");
  const std::string path = (dir.path() / "trace").string();
  ASSERT_TRUE(platform::open_trace(path));

  test_support::scripted_line& line = test_support::wire_scripted_line(2);
  platform::pause_ms(12);
  platform::port_out(0x2F8, 'M');
  line.incoming = {0x0D};
  // The waiting 0x0D is taken as this pause begins, so it is stamped 12.000, while the COM1 byte
  // after it gets 13.000.
  platform::pause_ms(1);
  platform::port_out(0x3F8, 'x');  // COM1 is wired to nothing yet
  test_support::wire_scripted_line(1);
  platform::port_out(0x3F8, 0xE9);
  platform::close_trace();

  EXPECT_EQ(test_support::read_file(path),
            "        12.000 COM2 PC->line 4D M\n"
            "        12.000 COM2 line->PC 0D .\n"
            "        13.000 COM1 PC->line E9 .\n");
}

TEST_F(pc_test, trace_that_cannot_be_opened_is_refused) {
  EXPECT_FALSE(platform::open_trace("/nonexistent-dir/trace"));
  test_support::wire_scripted_line(1);
  platform::port_out(0x3F8, 'x');
}
