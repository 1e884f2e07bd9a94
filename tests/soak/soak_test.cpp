// A long, randomised run of device operations against the simulated module,
// with one injected fault per operation (or none): silence after some bytes,
// wrong sums, wrong acknowledgements, late replies, a wrong EPROM type. Each
// operation must end with the text its case calls for, within the time
// limits. SOAK_OPERATIONS sets the length (a short run by default), SOAK_SEED
// the seed; the seed is printed so a failing run can be repeated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "buffer/prog_buffer.h"
#include "console/screen_sink.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/serial_line.h"
#include "screen/screen_kit.h"
#include "serial/serial.h"
#include "tests/support/converted_image.h"
#include "tests/support/device_operations.h"
#include "tests/support/fresh_program.h"
#include "tests/support/mach_fuses.h"
#include "tests/support/screen_text.h"
#include "tests/support/silencing_line.h"
#include "simulator/module.h"
#include "simulator/sim_line.h"

namespace {

const char* const COMM_ERROR = "Erreur de communication";

std::string message_line() { return test_support::trim_right(test_support::cells_text(23, 2, BAR_WIDTH + 1)); }

using test_support::silencing_line;

enum class fault { NONE, SILENCE, BAD_SUM, BAD_ACK, LATE, SLOW_BUT_IN_TIME, WRONG_TYPE };
const char* const FAULT_NAMES[] = {"none", "silence", "bad sum", "bad ack", "late", "slow", "wrong type"};

using operation = test_support::device_operation;
using test_support::needs;
const auto& OPERATIONS = test_support::DEVICE_OPERATIONS;

const int CHIP_TYPES[] = {2764, 27128, 27256};

class soak : public ::testing::Test {
 protected:
  screen_sink screen;

  void TearDown() override {
    test_support::fresh_program();
  }

  void start_module(int type) {
    test_support::fresh_program();
    the_program().sink = &screen;
    std::unique_ptr<platform::serial_line> line;
    auto error = sim::make_line("pace=fast,type=" + std::to_string(type), line);
    ASSERT_FALSE(error) << *error;
    sim = sim::module_of(line.get());
    auto owned = std::make_unique<silencing_line>(std::move(line));
    tap = owned.get();
    platform::wire_port(1, std::move(owned));
    test_support::open_link_port();
    the_program().module_version_code = 768;
  }

  void random_buffer(std::mt19937& rng) {
    for (int i = 0; i < PROG_BUFFER_SIZE; ++i) {
      // Some blocks uniform, so both programming forms are exercised.
      const bool uniform = (i / EPROM_BLOCK) % 3 == 0;
      the_program().prog_buffer[i] = static_cast<std::uint8_t>(uniform ? (i / EPROM_BLOCK) * 37 : rng());
    }
    for (auto& row : the_program().fuse_map) {
      for (int c = 0; c < FUSE_COLUMNS; ++c) row[c] = static_cast<std::uint8_t>(rng() & 0x0F);
    }
  }

  // Puts the chips in the state in which the operation succeeds.
  void prepare_chips(const operation& op, std::mt19937& rng) {
    auto& source = sim->source();
    auto& dest = sim->destination();
    for (auto& b : source) b = static_cast<std::uint8_t>(rng());
    switch (op.setup) {
      case needs::NOTHING:
        break;
      case needs::BLANK_DEST:
        std::fill(dest.begin(), dest.end(), 0xFF);
        break;
      case needs::DEST_IS_IMAGE:
        std::copy(the_program().prog_buffer, the_program().prog_buffer + dest.size(), dest.begin());
        break;
      case needs::DEST_IS_SOURCE:
        dest = source;
        break;
      case needs::BLANK_MACH:
        for (auto& row : sim->mach_fuses()) row.fill(sim::MACH_BLANK);
        break;
      case needs::MACH_IS_MAP:
      case needs::SOURCE_CARRIES_MAP:
        test_support::copy_fuse_map_to_mach(*sim);
        break;
    }
    sim->set_mach_protected(false);
    if (op.setup == needs::SOURCE_CARRIES_MAP) source = test_support::converted_image(static_cast<int>(source.size()));
  }

  sim::module* sim = nullptr;
  silencing_line* tap = nullptr;
};

long env_number(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

TEST_F(soak, every_operation_ends_as_its_case_demands) {
  const long operations = env_number("SOAK_OPERATIONS", 300);
  const auto seed = static_cast<std::uint32_t>(env_number("SOAK_SEED", 20261220));
  std::printf("soak: seed %u, %ld operations\n", seed, operations);
  std::fflush(stdout);  // the seed is there even if the run dies
  std::mt19937 rng(seed);

  std::vector<std::string> frames;
  const auto record_frame = [&frames] {
    frames.push_back(message_line());
    if (frames.size() < 1000) platform::script_keys(" ");
  };

  int type = 0;
  for (long n = 0; n < operations; ++n) {
    if (n % 200 == 0) {
      type = CHIP_TYPES[rng() % 3];
      start_module(type);
      if (HasFatalFailure()) return;
      platform::set_key_wait_hook(record_frame);  // a new machine has no hook
    }
    const operation* pick = &OPERATIONS[rng() % std::size(OPERATIONS)];
    // A converted fuse map needs 8836 bytes: a 2764 cannot carry one.
    while (type == 2764 && pick->setup == needs::SOURCE_CARRIES_MAP) pick = &OPERATIONS[rng() % std::size(OPERATIONS)];
    const operation& op = *pick;
    const auto f = static_cast<fault>(rng() % 7);
    random_buffer(rng);
    the_program().buffer_kind = op.fuse_map ? std::int16_t{BUFFER_MACH} : static_cast<std::int16_t>(rng() % 3);
    prepare_chips(op, rng);
    const bool silenced_mid_op = f == fault::SILENCE;

    sim::faults& faults = sim->fault_settings();
    faults = sim::faults{};
    std::uint32_t delay = 0;
    switch (f) {
      case fault::BAD_SUM:
        faults.bad_sum = true;
        break;
      case fault::BAD_ACK:
        faults.bad_ack_first = rng() % 2;
        faults.bad_ack_second = !faults.bad_ack_first || rng() % 2;
        break;
      case fault::LATE:
        delay = 5200 + rng() % 3000;
        break;
      case fault::SLOW_BUT_IN_TIME:
        delay = rng() % 4800;
        break;
      case fault::WRONG_TYPE:
        faults.type_reply = static_cast<std::uint8_t>("0126A\xFF"[rng() % 6]);
        break;
      default:
        break;
    }
    faults.reply_delay_ms = delay;

    frames.clear();
    platform::reset_console();
    the_program().screen_kit = screen_kit_state{};
    const std::string trace = "operation " + std::to_string(n) + " " + op.name + " on " + std::to_string(type) +
                              ", fault " + FAULT_NAMES[static_cast<int>(f)] + ", seed " + std::to_string(seed);
    SCOPED_TRACE(trace);

    configure_module();
    tap->longest_gap_ms = 0;
    if (silenced_mid_op) tap->allowed = static_cast<long>(rng() % 3000);
    std::optional<op_result> result;
    std::string shown;  // the operation's own last text, before the deactivation
    bool timed_out = false;
    std::uint32_t waited = 0;
    try {
      module_activate();
      result = op.run();
      shown = message_line();
      module_deactivate();
    } catch (const link_timeout&) {
      timed_out = true;
      waited = platform::millis() - tap->last_event_ms;
      error_box(COMM_ERROR);
    }

    const bool type_fails = f == fault::WRONG_TYPE && op.eprom;
    const bool sum_fails = f == fault::BAD_SUM && op.sums;
    if (f == fault::LATE || (silenced_mid_op && timed_out)) {
      ASSERT_TRUE(timed_out);
      // The time limit is 5000 ms from the start of a wait; the MACH copy
      // waits 5000 ms before its wait begins.
      EXPECT_GT(waited, 5000u);
      EXPECT_LE(waited, 10003u);
      EXPECT_EQ(message_line(), COMM_ERROR);
    } else if (type_fails) {
      ASSERT_FALSE(timed_out);
      EXPECT_EQ(*result, OP_BAD_REPLY);
      EXPECT_EQ(shown, COMM_ERROR);
    } else if (sum_fails) {
      ASSERT_FALSE(timed_out);
      EXPECT_EQ(*result, OP_CHECKSUM_ERROR);
      EXPECT_EQ(shown, COMM_ERROR);
      if (std::string(op.name).rfind("read_", 0) == 0) {
        EXPECT_EQ(the_program().buffer_kind, BUFFER_EMPTY);
      }
    } else {
      ASSERT_FALSE(timed_out);
      EXPECT_EQ(*result, OP_DONE);
      EXPECT_EQ(shown, op.success);
      if (f == fault::BAD_ACK) {
        EXPECT_FALSE(frames.empty()) << "a wrong acknowledgement shows an error frame";
      } else {
        EXPECT_TRUE(frames.empty()) << frames.front();
      }
    }
    // However it ends, the program never waits past its limits: 5000 ms for
    // a byte, after the MACH copy's own 5000 ms pause at the most.
    EXPECT_LE(tap->longest_gap_ms, 10003u);
    if (HasFailure()) return;

    // As after a real failure: the user reads the error while the module
    // forgets the cut command and sends what it still had (a late reply).
    tap->allowed.reset();
    faults = sim::faults{};
    if (timed_out) {
      platform::pause_ms(delay + sim::COMMAND_GAP_MS + 100);
      tap->drain();
    }
  }
}

}  // namespace
