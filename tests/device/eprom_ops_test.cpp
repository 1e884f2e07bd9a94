// The EPROM operations against the simulated module: what the user sees,
// what lands in the buffer and on the chips, and the commands the module
// receives.
#include <functional>

#include "device/eprom_ops.h"
#include "device_fixture.h"
#include "platform/pc.h"
#include "platform/virtual_clock.h"

namespace device_test {
namespace {

using eprom_ops = device_fixture;

// Each row starts a new module, fills one chip and reads it whole with a single command. That
// differs from verification, which asks for the chip in blocks of 256 bytes. The rows cover both
// chips and all three sizes, and one destination is left blank so that a chip full of 0xFF is also
// summed.
TEST_F(eprom_ops, a_read_fills_the_image_for_the_chip_size_and_sums_only_what_was_read) {
  struct row {
    const char* name;
    const char* options;
    bool source;
    bool blank;
    int bytes;
    const char* command;
    const char* title;
    const char* success;
  };
  const row rows[] = {
      {"2764 source", "type=2764", true, false, 8192, "Xr 8192", "PROGRESSION DE LA LECTURE EPROM SOURCE 2764",
       "EPROM SOURCE LUE"},
      {"blank 2764 destination", "type=2764", false, true, 8192, "Yr 8192",
       "PROGRESSION DE LA LECTURE EPROM DESTINATION 2764", "EPROM DESTINATION LUE"},
      {"27128 destination", "type=27128", false, false, 16384, "Yr 16384",
       "PROGRESSION DE LA LECTURE EPROM DESTINATION 27128", "EPROM DESTINATION LUE"},
      {"27256 source", "type=27256", true, false, 32768, "Xr 32768", "PROGRESSION DE LA LECTURE EPROM SOURCE 27256",
       "EPROM SOURCE LUE"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // start replaces the module and resets the program, so the chip contents have to be set after
    // it; anything set before would be lost with the old module.
    start(std::string(r.options) + ",pace=line");
    const std::vector<std::uint8_t> chip = r.blank ? std::vector<std::uint8_t>(r.bytes, 0xFF) : pattern(r.bytes, 3);
    (r.source ? sim->source() : sim->destination()) = chip;
    sim->clear_log();

    EXPECT_EQ(r.source ? read_source_eprom() : read_destination_eprom(), OP_DONE);

    EXPECT_EQ(log(), (strings{"I", "M0", r.command}));
    EXPECT_EQ(image(r.bytes), chip);
    // The bytes past the chip's size must still be 0xFF, so a read that runs past its end fails
    // here. For a 2764 the check starts at offset 8192.
    for (int i = r.bytes; i < PROG_BUFFER_SIZE; ++i) ASSERT_EQ(the_program().prog_buffer[i], 0xFF) << i;
    // The checksum is a 16-bit sum that wraps, taken over the chip's bytes and not over the whole
    // buffer. For pattern data each block of 256 bytes adds 0x7F80, so the 32 blocks of a 2764 add
    // up to 0xFF000 and leave 0xF000.
    EXPECT_EQ(the_program().buffer_checksum, sum16(chip));
    EXPECT_EQ(the_program().buffer_kind, BUFFER_EPROM);
    EXPECT_EQ(shown.titles, (strings{r.title}));
    EXPECT_EQ(message_line(), r.success);
    EXPECT_TRUE(errors.empty());
    // One report before each block.
    EXPECT_EQ(shown.steps, progress_steps(r.bytes, EPROM_BLOCK));
  }
}

// The module from SetUp is a blank 2764, so the sum is 8192 times 0xFF, or 0x1FE000, of which the
// low 16 bits, E000, are shown.
TEST_F(eprom_ops, a_blank_2764_read_shows_its_checksum_on_the_buffer_line) {
  EXPECT_EQ(read_destination_eprom(), OP_DONE);
  EXPECT_EQ(std::string(buffer_line_text()), "FICHIER EPROM CHECKSUM : E000");
}

// A PC slower than the module's fast pace (here every port access costs
// 5 us, as a trace written per byte does) still gets every byte: the module
// sends no faster than the PC takes them, so its ring never overflows.
TEST_F(eprom_ops, a_fast_module_waits_for_a_slow_pc) {
  start("type=27256,pace=fast");
  sim->source() = pattern(32768, 5);
  // The observer moves the virtual clock 5 us forward at each port access, so the slowness is
  // simulated exactly and the test doesn't depend on the speed of the machine that runs it.
  platform::set_port_observer(
      [](const platform::port_access&) { platform::set_virtual_time(platform::now_us() + 5); });

  EXPECT_EQ(read_source_eprom(), OP_DONE);

  // The observer goes as soon as the read is over, so that later port accesses no longer move the
  // clock. The checks before this point don't leave the test early, so the removal is reached even
  // when the read fails.
  platform::set_port_observer(nullptr);
  // The message after << is evaluated only when the expectation fails, that is when errors has an
  // entry, so front() is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(image(32768) == sim->source());
  EXPECT_EQ(message_line(), "EPROM SOURCE LUE");
}

// The module's bytes arrive intact and only the sum it reports is wrong. The read notices this
// after the data is stored, which is why the image and its checksum are kept while the buffer's
// kind becomes empty.
TEST_F(eprom_ops, a_read_whose_sum_disagrees_empties_the_buffer_but_keeps_the_bytes) {
  sim->source() = pattern(8192, 9);
  sim->fault_settings().bad_sum = true;
  // Starting from a kind other than empty shows that the read itself sets BUFFER_EMPTY.
  the_program().buffer_kind = BUFFER_MACH;

  EXPECT_EQ(read_source_eprom(), OP_CHECKSUM_ERROR);

  EXPECT_EQ(errors, (strings{"Erreur de communication"}));
  EXPECT_EQ(the_program().buffer_kind, BUFFER_EMPTY);
  EXPECT_EQ(std::string(buffer_line_text()), "VIDE" + std::string(26, ' '));
  EXPECT_EQ(image(8192), sim->source());
  // The checksum kept is the one computed from the bytes received, not the wrong one the module
  // sent.
  EXPECT_EQ(the_program().buffer_checksum, sum16(sim->source()));
}

TEST_F(eprom_ops, programming_sends_uniform_blocks_as_one_value_then_verifies_in_full) {
  // Block 0 blank, block 1 varied, block 2 all 0x55, block 3 all 0x01
  // (whose sum is 0x00 in 8 bits), blocks 4 and 5 one byte apart, the rest
  // blank.
  clear_prog_buffer();
  // pattern multiplies the index by 7, which is odd, so 256 consecutive bytes hold each value
  // once. They add up to 0x7F80, and this block is logged with sum=80.
  const std::vector<std::uint8_t> varied = pattern(EPROM_BLOCK, 1);
  std::copy(varied.begin(), varied.end(), the_program().prog_buffer + 256);
  std::fill(the_program().prog_buffer + 512, the_program().prog_buffer + 768, 0x55);
  std::fill(the_program().prog_buffer + 768, the_program().prog_buffer + 1024, 0x01);
  // Offset 1100 is byte 76 of block 4, which spans 1024 to 1279. With its other 255 bytes at 0xFF
  // the block adds up to 0xFE01, logged as sum=01.
  the_program().prog_buffer[1100] = 0x00;  // block 4: one byte apart
  std::fill(the_program().prog_buffer + 1280, the_program().prog_buffer + 1535, 0x55);
  // A uniformity test that stopped before the last byte would send this block as the single value
  // 0x55. Its sum, 0x54FF, is logged as sum=FF.
  the_program().prog_buffer[1535] = 0x54;  // block 5: all 0x55 but its last byte
  the_program().buffer_kind = BUFFER_EMPTY;  // the image is used whatever the kind says

  EXPECT_EQ(program_eprom(), OP_DONE);

  std::vector<std::uint8_t> block4(the_program().prog_buffer + 1024, the_program().prog_buffer + 1280);
  std::vector<std::uint8_t> block5(the_program().prog_buffer + 1280, the_program().prog_buffer + 1536);
  // Uniform blocks go out as Yo with their value, mixed ones as Yw with the low byte of their sum.
  // The six prepared blocks leave 32 - 6 = 26 blank ones, which are sent too rather than skipped.
  // The verification then asks for the type again and reads all 32 blocks back.
  EXPECT_EQ(log(), (strings{"M0", "I", "Yo 256 FF", "Yw 256 sum=" + hex2(sum16(varied)), "Yo 256 55", "Yo 256 01",
                            "Yw 256 sum=" + hex2(sum16(block4)), "Yw 256 sum=" + hex2(sum16(block5))} +
                    repeat("Yo 256 FF", 26) + strings{"I", "M0"} + repeat("Yr 256", 32)));
  EXPECT_EQ(sim->destination(), image(8192));
  EXPECT_EQ(shown.titles, (strings{"PROGRESSION PROGRAMMATION EPROM DESTINATION 2764",
                                  "PROGRESSION VERIFICATION EPROM DESTINATION 2764"}));
  EXPECT_EQ(message_line(), "EPROM DESTINATION VERIFIEE");
  EXPECT_TRUE(errors.empty());
}

// The sum is compared after each written block, so the run ends with block 0: the log holds one
// Yw, no second block and no verification. Block 0 of the pattern adds up to 0x7F80, hence sum=80.
TEST_F(eprom_ops, a_written_block_whose_sum_disagrees_stops_the_programming) {
  const std::vector<std::uint8_t> varied = pattern(8192, 2);
  std::copy(varied.begin(), varied.end(), the_program().prog_buffer);
  sim->fault_settings().bad_sum = true;

  EXPECT_EQ(program_eprom(), OP_CHECKSUM_ERROR);

  EXPECT_EQ(log(), (strings{"M0", "I", "Yw 256 sum=" + hex2(sum16(std::vector<std::uint8_t>(varied.begin(), varied.begin() + 256)))}));
  EXPECT_EQ(errors, (strings{"Erreur de communication"}));
}

// Offsets 0x0105 and 0x01A0 both lie in block 1, and 0x0200 is the first byte of block 2. The
// error names 0x0105 alone, 0x01A0 gets no frame of its own, and block 2 is never requested, which
// leaves two Yr commands in the log.
TEST_F(eprom_ops, verification_shows_only_the_first_difference_and_stops_after_its_block) {
  clear_prog_buffer();
  sim->destination() = image(8192);
  sim->destination()[0x0105] = 0x00;
  sim->destination()[0x01A0] = 0x00;
  sim->destination()[0x0200] = 0x00;

  EXPECT_EQ(verify_eprom(), OP_DEVICE_FAILED);

  EXPECT_EQ(errors, (strings{"Erreur v\xE9" "rification 0105"}));
  EXPECT_EQ(log(), (strings{"I", "M0", "Yr 256", "Yr 256"}));
  EXPECT_EQ(shown.titles, (strings{"PROGRESSION VERIFICATION EPROM DESTINATION 2764"}));
  EXPECT_NE(message_line(), "EPROM DESTINATION VERIFIEE");
}

// Each operation is run against each way of stopping, then the module is deactivated. The error
// list is compared after the deactivation, so a frame caused by leftover bytes of the interrupted
// block would be counted as well.
TEST_F(eprom_ops, a_verification_that_stops_early_shows_one_frame_and_the_deactivation_that_follows_is_clean) {
  struct operation {
    const char* name;
    op_result (*run)();
    bool programs;  // the destination is programmed first
  };
  // The automatic run verifies through program_eprom, after a blank test
  // that a destination with a cleared bit would not pass.
  const operation operations[] = {
      {"verify_eprom", verify_eprom, false},
      {"program_eprom", program_eprom, true},
  };
  struct stop {
    const char* name;
    const char* faults;
    int differs_at;  // -1: nowhere
    op_result result;
    strings errors;
  };
  // The addresses are the first byte, one in block 16 and the last byte of a 2764. In the last row
  // nothing differs, so the error comes from the sum alone.
  const stop stops[] = {
      {"first byte", "", 0x0000, OP_DEVICE_FAILED, {"Erreur v\xE9" "rification 0000"}},
      {"middle", "", 0x1080, OP_DEVICE_FAILED, {"Erreur v\xE9" "rification 1080"}},
      {"last byte", "", 0x1FFF, OP_DEVICE_FAILED, {"Erreur v\xE9" "rification 1FFF"}},
      {"late acknowledgement", ",delay=30", 0x1080, OP_DEVICE_FAILED, {"Erreur v\xE9" "rification 1080"}},
      {"sum disagrees", ",bad_sum=1", -1, OP_CHECKSUM_ERROR, {"Erreur de communication"}},
  };
  for (const operation& op : operations) {
    for (const stop& at : stops) {
      SCOPED_TRACE(std::string(op.name) + ", " + at.name);
      start(std::string("type=2764,pace=line") + at.faults);
      const std::vector<std::uint8_t> data = pattern(8192, 6);
      std::copy(data.begin(), data.end(), the_program().prog_buffer);
      // A run that programs needs a blank destination to write to; a plain verification needs one
      // that already holds the image.
      sim->destination() = op.programs ? std::vector<std::uint8_t>(8192, 0xFF) : data;
      if (at.differs_at >= 0 && op.programs) {
        // A bit already cleared in the destination: programming cannot set
        // it again.
        the_program().prog_buffer[at.differs_at] |= 0x01;
        // Only bit 0 is cleared, and the image was just given a 1 there, so exactly that bit stays
        // wrong. At offset 0 the pattern byte 0x06 becomes 0x07 in the image, while the chip ends
        // with 0x06.
        sim->destination()[at.differs_at] = 0xFE;
      } else if (at.differs_at >= 0) {
        // Flipping a bit guarantees a difference whatever value the pattern has there; storing a
        // fixed value could happen to match.
        sim->destination()[at.differs_at] ^= 0x01;
      }

      EXPECT_EQ(op.run(), at.result);
      module_deactivate();

      EXPECT_EQ(errors, at.errors);
      // back() on an empty log is undefined, so the test must end here if nothing was sent.
      ASSERT_FALSE(log().empty());
      EXPECT_EQ(log().back(), "J#0");
    }
  }
}

// When a block has both a differing byte and a wrong sum, both frames appear, the difference
// first, but the result is OP_CHECKSUM_ERROR and not OP_DEVICE_FAILED. The difference at 0x0010 is
// in block 0, so both rows read a single block.
TEST_F(eprom_ops, a_verified_block_whose_sum_disagrees_is_a_communication_error) {
  struct row {
    const char* name;
    int differs_at;  // -1: the destination holds the image
    strings errors;
  };
  // The sum is checked before a difference in the same block ends the run.
  const row rows[] = {
      {"equal block", -1, {"Erreur de communication"}},
      {"differing block", 0x0010, {"Erreur v\xE9" "rification 0010", "Erreur de communication"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start("type=2764,pace=fast,bad_sum=1");
    clear_prog_buffer();
    if (r.differs_at >= 0) sim->destination()[r.differs_at] = 0x00;

    EXPECT_EQ(verify_eprom(), OP_CHECKSUM_ERROR);

    EXPECT_EQ(errors, r.errors);
    EXPECT_EQ(log(), (strings{"I", "M0", "Yr 256"}));
  }
}

// The module does these tests itself and returns a verdict, so there is no progress to report. A
// failed verdict is a status text in the frame and not an error frame, which is why errors stays
// empty in the failing rows too.
TEST_F(eprom_ops, the_module_tests_answer_with_their_texts_and_results) {
  struct row {
    const char* name;
    std::function<op_result()> op;
    bool passes;
    strings log;
    const char* title;
    const char* message;
    op_result result;
  };
  const row rows[] = {
      {"blank destination", blank_check_eprom, true, {"M0", "I", "Yb 8192 FF"},
       "PROGRESSION DU TEST DE VIRGINITE DE L'EPROM DESTINATION", "REUSSITE TEST VIRGINITE EPROM DESTINATION",
       OP_DONE},
      {"written destination", blank_check_eprom, false, {"M0", "I", "Yb 8192 FF"},
       "PROGRESSION DU TEST DE VIRGINITE DE L'EPROM DESTINATION", "ECHEC TEST VIRGINITE EPROM DESTINATION",
       OP_DEVICE_FAILED},
      {"copy equal", verify_eprom_copy, true, {"I", "Yv 8192"}, "PROGRESSION DE LA VERIFICATION DE LA RECOPIE EPROM",
       "VERIFICATION RECOPIE EPROM OK", OP_DONE},
      {"copy differs", verify_eprom_copy, false, {"I", "Yv 8192"},
       "PROGRESSION DE LA VERIFICATION DE LA RECOPIE EPROM", "ECHEC VERIFICATION RECOPIE EPROM", OP_DEVICE_FAILED},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start("type=2764,pace=fast");
    // A new module has both chips blank. One changed byte therefore makes the destination fail the
    // blank test and also differ from the source, so it serves both kinds of row.
    if (!r.passes) sim->destination()[0x1234] = 0x12;

    EXPECT_EQ(r.op(), r.result);

    EXPECT_EQ(log(), r.log);
    EXPECT_EQ(shown.titles, (strings{r.title}));
    EXPECT_EQ(message_line(), r.message);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(shown.steps.empty());
  }
}

// Each Yc has the module move 256 bytes by itself, 32 times for 8192 bytes. The buffer plays no
// part, so its kind, set to BUFFER_MACH beforehand, must come out unchanged.
TEST_F(eprom_ops, the_copy_goes_block_by_block_without_data_through_the_pc) {
  sim->source() = pattern(8192, 4);
  the_program().buffer_kind = BUFFER_MACH;

  EXPECT_EQ(copy_eprom(), OP_DONE);

  EXPECT_EQ(log(), (strings{"I", "M0"} + repeat("Yc 256", 32)));
  EXPECT_EQ(sim->destination(), sim->source());
  EXPECT_EQ(shown.titles, (strings{"PROGRESSION RECOPIE EPROM SOURCE SUR EPROM DESTINATION 2764"}));
  EXPECT_EQ(message_line(), "EPROM SOURCE RECOPIEE SUR DESTINATION");
  EXPECT_EQ(the_program().buffer_kind, BUFFER_MACH);
}

TEST_F(eprom_ops, the_auto_run_programs_only_a_blank_destination) {
  const std::vector<std::uint8_t> data = pattern(8192, 5);
  std::copy(data.begin(), data.end(), the_program().prog_buffer);

  // 0x7F is 0xFF with one bit cleared, which is already enough to refuse the chip.
  sim->destination()[0] = 0x7F;
  const std::vector<std::uint8_t> written = sim->destination();
  EXPECT_EQ(auto_eprom(), OP_DEVICE_FAILED);
  EXPECT_EQ(log(), (strings{"M0", "I", "Yb 8192 FF"}));
  EXPECT_EQ(message_line(), "ECHEC TEST VIRGINITE EPROM DESTINATION");
  EXPECT_EQ(sim->destination(), written);

  start("type=2764,pace=fast");
  // start has reset the program, so the image must be loaded again.
  std::copy(data.begin(), data.end(), the_program().prog_buffer);
  EXPECT_EQ(auto_eprom(), OP_DONE);
  // Guards the iterator arithmetic below, which needs at least four entries.
  ASSERT_GE(log().size(), 4u);
  // The fourth entry, M0, is the first command of the programming and shows that the run went on
  // after the blank test. The rest of its log is covered by the programming test.
  EXPECT_EQ((strings(log().begin(), log().begin() + 4)),
            (strings{"M0", "I", "Yb 8192 FF", "M0"}));
  EXPECT_EQ(sim->destination(), data);
  EXPECT_EQ(message_line(), "EPROM DESTINATION VERIFIEE");
}

// The module answers the type request with a value the program doesn't know. Whether M0 is in the
// log depends on the operation: some send it before asking for the type, others after, and these
// never reach it.
TEST_F(eprom_ops, an_unknown_type_reply_ends_every_operation_before_its_data) {
  struct row {
    const char* name;
    op_result (*op)();
    strings log;
    const char* title;  // nullptr: no frame drawn
  };
  const row rows[] = {
      {"read source", read_source_eprom, {"I"}, nullptr},
      {"read destination", read_destination_eprom, {"I"}, nullptr},
      {"blank check", blank_check_eprom, {"M0", "I"}, "PROGRESSION DU TEST DE VIRGINITE DE L'EPROM DESTINATION"},
      {"verify", verify_eprom, {"I"}, nullptr},
      {"program", program_eprom, {"M0", "I"}, nullptr},
      {"copy", copy_eprom, {"I"}, nullptr},
      {"verify copy", verify_eprom_copy, {"I"}, "PROGRESSION DE LA VERIFICATION DE LA RECOPIE EPROM"},
      {"auto", auto_eprom, {"M0", "I"}, "PROGRESSION DU TEST DE VIRGINITE DE L'EPROM DESTINATION"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start("type=2764,pace=fast,type_reply=6");
    // These two values are marks: a read that cleared the buffer or changed its kind before
    // knowing the type would wipe them.
    the_program().prog_buffer[0] = 0x42;
    the_program().buffer_kind = BUFFER_MACH;

    EXPECT_EQ(r.op(), OP_BAD_REPLY);

    EXPECT_EQ(errors, (strings{"Erreur de communication"}));
    // Titles that end in the chip's name can't be drawn before the type is known, so those
    // operations show no title. The others draw theirs first and leave it on the screen.
    EXPECT_EQ(shown.titles, r.title ? strings{r.title} : strings{});
    // Nothing more goes out once the reply came.
    platform::pause_ms(2000);
    EXPECT_EQ(log(), r.log);
    EXPECT_EQ(the_program().prog_buffer[0], 0x42);
    EXPECT_EQ(the_program().buffer_kind, BUFFER_MACH);
  }
}

}  // namespace
}  // namespace device_test
