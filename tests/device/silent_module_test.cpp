// A module that falls silent: wherever it stops, the running operation
// ends in link_timeout about five seconds after the last byte, never later
// and never by hanging or crashing, and a read cut short leaves nothing in
// the buffer marked valid.
#include <algorithm>
#include <cstring>

#include "device/eprom_ops.h"
#include "device/mach_ops.h"
#include "device_fixture.h"
#include "tests/support/device_operations.h"
#include "tests/support/mach_fuses.h"

namespace device_test {
namespace {

using test_support::DEVICE_OPERATIONS;
using test_support::device_operation;

// The longest the operation itself waits between a byte received and the
// next wait for a byte: the pause before a command, or the copy wait.
std::uint32_t own_wait_ms(const device_operation& op) {
  return op.run == copy_mach_from_eprom ? COPY_WAIT_MS + 10 : 10;
}

class silent_module : public device_fixture {
 protected:
  // Blank chips, an image and a fuse map that program cleanly, so that
  // every operation reads every byte on a healthy module; the verifications
  // find chips that already hold what the buffer holds.
  void prepare(const std::string& options, bool chips_hold_buffer) {
    start(options);
    clear_prog_buffer();
    for (int i = 0; i < 4096; ++i) the_program().prog_buffer[i] = static_cast<std::uint8_t>(i * 3);
    for (int r = 0; r < FUSE_ROWS; ++r) {
      for (int c = 0; c < FUSE_COLUMNS; ++c) the_program().fuse_map[r][c] = static_cast<std::uint8_t>((r ^ c) & 0x0F);
    }
    the_program().buffer_kind = BUFFER_MACH;
    if (!chips_hold_buffer) return;
    sim->destination() = image(8192);
    test_support::copy_fuse_map_to_mach(*sim);
  }
};

TEST_F(silent_module, every_operation_ends_in_the_time_out_wherever_the_module_stops) {
  for (const device_operation& op : DEVICE_OPERATIONS) {
    SCOPED_TRACE(op.name);
    prepare("type=2764,pace=fast", test_support::verifies_buffer(op));
    ASSERT_NO_THROW(op.run());
    const std::size_t total = tap->received.size();
    ASSERT_GT(total, 0u);

    // Every early stop point, then points spread over the whole run, and
    // the very last byte.
    std::vector<std::size_t> stops;
    for (std::size_t n = 0; n < std::min<std::size_t>(total, 24); ++n) stops.push_back(n);
    for (std::size_t n = 24; n < total; n += std::max<std::size_t>(1, total / 40)) stops.push_back(n);
    stops.push_back(total - 1);

    for (std::size_t n : stops) {
      prepare("type=2764,pace=fast,silent_after=" + std::to_string(n), test_support::verifies_buffer(op));
      const std::uint32_t began = platform::millis();
      bool timed_out = false;
      try {
        op.run();
      } catch (const link_timeout&) {
        timed_out = true;
      }
      ASSERT_TRUE(timed_out) << "silent after " << n << " bytes";
      ASSERT_EQ(tap->received.size(), n);
      const std::uint32_t last = n == 0 ? began : tap->received.back().ms;
      const std::uint32_t waited = platform::millis() - last;
      EXPECT_GT(waited, LINK_TIMEOUT_MS) << "silent after " << n << " bytes";
      EXPECT_LE(waited, LINK_TIMEOUT_MS + own_wait_ms(op) + 2) << "silent after " << n << " bytes";
    }
  }
}

TEST_F(silent_module, a_failed_test_answer_cut_short_runs_into_the_time_out) {
  struct row {
    const char* name;
    op_result (*run)();
    void (*make_it_fail)(sim::module&);
  };
  const row rows[] = {
      {"blank_check_eprom", blank_check_eprom, [](sim::module& m) { m.destination()[0x10] = 0; }},
      {"verify_eprom_copy", verify_eprom_copy, [](sim::module& m) { m.source()[0x10] = 0; }},
      {"blank_check_mach", blank_check_mach, [](sim::module& m) { m.mach_fuses()[2][3] = 0; }},
      {"verify_mach_copy", verify_mach_copy, [](sim::module&) {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    prepare("type=2764,pace=fast", false);
    r.make_it_fail(*sim);
    ASSERT_EQ(r.run(), OP_DEVICE_FAILED);
    // 'B' and its five bytes end the exchange.
    const std::size_t total = tap->received.size();
    ASSERT_EQ(tap->received[total - 6].byte, 'B');

    for (std::size_t after_b = 0; after_b < 5; ++after_b) {
      prepare("type=2764,pace=fast,silent_after=" + std::to_string(total - 5 + after_b), false);
      r.make_it_fail(*sim);
      EXPECT_THROW(r.run(), link_timeout) << after_b << " bytes after 'B'";
      EXPECT_TRUE(errors.empty());
      EXPECT_EQ(message_line().find("ECHEC"), std::string::npos) << "the failure text came too early";
    }
  }
}

TEST_F(silent_module, a_read_cut_short_leaves_an_empty_buffer_wherever_the_data_stops) {
  struct read_op {
    const char* name;
    op_result (*run)();
    int data_bytes;
  };
  const read_op reads[] = {
      {"read_source_eprom", read_source_eprom, 8192},
      {"read_destination_eprom", read_destination_eprom, 8192},
      {"read_mach", read_mach, FUSE_ROWS * FUSE_COLUMNS},
  };
  // Where the module falls silent, counted back from the end of the run:
  // after the data come the sum and "OK".
  struct stop {
    const char* name;
    std::size_t bytes_before_the_end;  // of the healthy run, the stop excluded
  };
  const stop stops[] = {{"last byte", 4}, {"sum", 3}, {"O of OK", 2}, {"K of OK", 1}};
  const std::int16_t kinds[] = {BUFFER_EPROM, BUFFER_MACH};
  for (const read_op& op : reads) {
    prepare("type=2764,pace=fast", false);
    ASSERT_EQ(op.run(), OP_DONE) << op.name;
    const std::size_t total = tap->received.size();
    ASSERT_EQ(tap->received[total - 2].byte, 'O') << op.name;
    const std::size_t first = total - 3 - op.data_bytes;
    std::vector<std::pair<std::string, std::size_t>> points{{"first byte", first},
                                                            {"middle", first + op.data_bytes / 2}};
    for (const stop& s : stops) points.push_back({s.name, total - s.bytes_before_the_end});

    for (const auto& [where, n] : points) {
      for (std::int16_t kind : kinds) {
        SCOPED_TRACE(std::string(op.name) + ", silent at the " + where + ", buffer kind " + std::to_string(kind));
        prepare("type=2764,pace=fast,silent_after=" + std::to_string(n), false);
        the_program().buffer_kind = kind;
        EXPECT_THROW(op.run(), link_timeout);
        EXPECT_EQ(the_program().buffer_kind, BUFFER_EMPTY);
        EXPECT_EQ(std::string(buffer_line_text()), "VIDE" + std::string(26, ' '));
      }
    }
  }
}

TEST_F(silent_module, a_read_that_stops_before_its_data_leaves_the_buffer_as_it_was) {
  const std::pair<const char*, op_result (*)()> reads[] = {
      {"read_source_eprom", read_source_eprom},
      {"read_destination_eprom", read_destination_eprom},
      {"read_mach", read_mach},
  };
  for (const auto& [name, run] : reads) {
    SCOPED_TRACE(name);
    // Not even the echo of the first command comes.
    prepare("type=2764,pace=fast,silent_after=0", false);
    the_program().buffer_kind = BUFFER_MACH;
    EXPECT_THROW(run(), link_timeout);
    EXPECT_EQ(the_program().buffer_kind, BUFFER_MACH);
  }
}

}  // namespace
}  // namespace device_test
