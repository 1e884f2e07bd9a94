// The MACH operations against the simulated module: the fuse map on the
// wire, the erase attempts, the automatic run's branches and the copy from
// the source EPROM.
#include <cstring>
#include <functional>

#include "device/eprom_ops.h"
#include "device/mach_ops.h"
#include "device_fixture.h"
#include "tests/support/converted_image.h"

namespace device_test {
namespace {

// Fuse bytes that differ by row and by column, 0x85 among them.
std::uint8_t fuse_pattern(int row, int column) {
  // Neighbouring columns differ by 5 and neighbouring rows by 11, so a mirrored or shifted row is
  // noticed. In row 0, column 0 holds 0x85 and column 71 holds 0xE8.
  return static_cast<std::uint8_t>((row * 11 + column * 5 + 0x85) & 0xFF);
}

// A fuse map that a blank MACH can take: only clears bits of 0x0F.
std::uint8_t programmable_pattern(int row, int column) {
  // The mask keeps values from 0x00 to 0x0F. Row 7, column 9 gives 7 + 27 = 34, and so 0x02.
  return static_cast<std::uint8_t>((row + column * 3) & 0x0F);
}

// Fills the used columns of each row, leaves the bytes between FUSE_COLUMNS and the row stride
// alone, and marks the buffer as a fuse map. A test that wants another buffer kind must set it
// after this call.
void load_fuse_map(std::uint8_t (*fuse)(int, int)) {
  for (int r = 0; r < FUSE_ROWS; ++r) {
    for (int c = 0; c < FUSE_COLUMNS; ++c) the_program().fuse_map[r][c] = fuse(r, c);
  }
  the_program().buffer_kind = BUFFER_MACH;
}

// Builds the log entry expected for programming the current map, so it must be called while the
// map is the one that was sent. Just the low byte of the sum appears: programmable_pattern adds up
// to 0x80B4 over 61 rows of 72, giving "Zw sum=B4".
std::string fuse_map_sum() {
  unsigned s = 0;
  for (int r = 0; r < FUSE_ROWS; ++r) {
    for (int c = 0; c < FUSE_COLUMNS; ++c) s += the_program().fuse_map[r][c];
  }
  return "Zw sum=" + hex2(s);
}

// Compares the used columns only; the padding at the end of each row in the buffer has no
// counterpart on the chip.
bool mach_holds_fuse_map(sim::module& m) {
  for (int r = 0; r < FUSE_ROWS; ++r) {
    for (int c = 0; c < FUSE_COLUMNS; ++c) {
      if (m.mach_fuses()[r][c] != the_program().fuse_map[r][c]) return false;
    }
  }
  return true;
}

using test_support::converted_image;

// One altered fuse byte is enough to make the blank test fail.
void make_mach_not_blank(sim::module& m) { m.mach_fuses()[7][9] = 0x03; }

// One erase attempt as the module logs it: the erase command, then the blank test that judges it,
// each preceded by Zi. Further attempts repeat the whole sequence.
const strings ERASE = {"Zi", "Z0", "Zi", "Zb"};

using mach_ops = device_fixture;

// The chip holds a pattern that depends on the column, so storing the rows in the wrong direction
// would fail the comparison. The verification that follows uses the map just read, which also
// shows that the read left the buffer in a state verify_mach accepts.
TEST_F(mach_ops, a_read_stores_each_row_from_column_71_down_and_verifies_against_the_same_chip) {
  start("type=2764,pace=line");
  for (int r = 0; r < FUSE_ROWS; ++r) {
    for (int c = 0; c < FUSE_COLUMNS; ++c) sim->mach_fuses()[r][c] = fuse_pattern(r, c);
    // The padding after column 71 is filled with 0xAA as a guard: a row written past its 72
    // columns would overwrite it.
    std::memset(&the_program().fuse_map[r][FUSE_COLUMNS], 0xAA, FUSE_ROW_STRIDE - FUSE_COLUMNS);
  }
  // The EPROM image and its checksum are kept apart from the fuse map. These two marks must
  // survive a MACH read.
  the_program().prog_buffer[5] = 0x12;
  the_program().buffer_checksum = 0x3456;

  EXPECT_EQ(read_mach(), OP_DONE);

  EXPECT_EQ(log(), (strings{"Zi", "Zr"}));
  for (int r = 0; r < FUSE_ROWS; ++r) {
    for (int c = 0; c < FUSE_COLUMNS; ++c) ASSERT_EQ(the_program().fuse_map[r][c], fuse_pattern(r, c)) << r << "," << c;
    for (int c = FUSE_COLUMNS; c < FUSE_ROW_STRIDE; ++c) ASSERT_EQ(the_program().fuse_map[r][c], 0xAA) << r << "," << c;
  }
  EXPECT_EQ(the_program().buffer_kind, BUFFER_MACH);
  EXPECT_EQ(std::string(buffer_line_text()), "FICHIER MACH" + std::string(18, ' '));
  EXPECT_EQ(the_program().prog_buffer[5], 0x12);
  EXPECT_EQ(the_program().buffer_checksum, 0x3456);
  EXPECT_EQ(shown.titles, (strings{"PROGRESSION LECTURE DU MACH"}));
  EXPECT_EQ(message_line(), "MACH LU");
  // One report before each row.
  EXPECT_EQ(shown.steps, progress_steps(FUSE_ROWS * FUSE_COLUMNS, FUSE_COLUMNS));

  // The log accumulates, so it is emptied to show the commands of the verification alone.
  sim->clear_log();
  EXPECT_EQ(verify_mach(), OP_DONE);
  EXPECT_EQ(log(), (strings{"Zi", "Zr"}));
  EXPECT_EQ(message_line(), "MACH VERIFIE");
  EXPECT_TRUE(errors.empty());
}

TEST_F(mach_ops, a_read_whose_sum_disagrees_empties_the_buffer_and_keeps_the_rows) {
  for (int r = 0; r < FUSE_ROWS; ++r) {
    for (int c = 0; c < FUSE_COLUMNS; ++c) sim->mach_fuses()[r][c] = fuse_pattern(r, c);
  }
  sim->fault_settings().bad_sum = true;

  EXPECT_EQ(read_mach(), OP_CHECKSUM_ERROR);

  EXPECT_EQ(errors, (strings{"Erreur de communication"}));
  EXPECT_EQ(the_program().buffer_kind, BUFFER_EMPTY);
  EXPECT_EQ(std::string(buffer_line_text()), "VIDE" + std::string(26, ' '));
  // Row 60, column 0 is the last byte on the wire. Finding its pattern value, 0x19, shows that all
  // the rows were stored before the sum was judged.
  EXPECT_EQ(the_program().fuse_map[60][0], fuse_pattern(60, 0));
}

TEST_F(mach_ops, verification_stops_at_the_first_difference_and_the_next_command_starts_clean) {
  for (int r = 0; r < FUSE_ROWS; ++r) {
    for (int c = 0; c < FUSE_COLUMNS; ++c) sim->mach_fuses()[r][c] = fuse_pattern(r, c);
  }
  load_fuse_map(fuse_pattern);
  // The chip holds 0xBF here and the map now 0xBE. Row 3 is early in the transfer, so most of the
  // stream is still to come when the difference is found.
  the_program().fuse_map[3][5] ^= 0x01;

  EXPECT_EQ(verify_mach(), OP_DEVICE_FAILED);

  EXPECT_EQ(errors, (strings{"Erreur de v\xE9" "rification"}));
  EXPECT_EQ(log(), (strings{"Zi", "Zr"}));
  EXPECT_EQ(shown.titles, (strings{"PROGRESSION DE LA VERIFICATION DU MACH"}));

  // The rest of the stream was received and dropped.
  sim->clear_log();
  errors.clear();
  // The blank test's verdict is the next byte the program expects. A leftover fuse byte would be
  // taken for it and give a bad reply; OP_DEVICE_FAILED with no error frame means that the real
  // verdict was read. The chip fails because it still holds the pattern.
  EXPECT_EQ(blank_check_mach(), OP_DEVICE_FAILED);
  EXPECT_EQ(log(), (strings{"Zi", "Zb"}));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(message_line(), "ECHEC TEST VIRGINITE MACH");
}

TEST_F(mach_ops, a_verification_mismatch_shows_one_error_frame_and_the_deactivation_that_follows_is_clean) {
  struct place {
    const char* name;
    int row, column;
  };
  // The module sends each row from column 71 down: the first byte on the
  // wire, one in the middle, the last.
  const place places[] = {{"row 0", 0, 71}, {"middle", 30, 36}, {"last byte", 60, 0}};
  struct operation {
    const char* name;
    op_result (*run)();
    bool programs;  // the MACH is programmed first, from a blank chip
    strings log_end;
  };
  // All three runs must end the same way: the read that found the difference, then the
  // deactivation. For auto_mach this also means that no protection command comes between the two.
  const operation operations[] = {
      {"verify_mach", verify_mach, false, {"Zi", "Zr", "J#0"}},
      {"program_mach", program_mach, true, {"Zi", "Zr", "J#0"}},
      {"auto_mach", auto_mach, true, {"Zi", "Zr", "J#0"}},
  };
  for (const operation& op : operations) {
    for (const place& at : places) {
      SCOPED_TRACE(std::string(op.name) + ", differing at the " + at.name);
      start("type=2764,pace=line");
      load_fuse_map(programmable_pattern);
      if (op.programs) {
        // A bit the MACH cannot take: programming only clears bits of 0x0F.
        the_program().fuse_map[at.row][at.column] |= 0x10;
      } else {
        for (int r = 0; r < FUSE_ROWS; ++r) {
          for (int c = 0; c < FUSE_COLUMNS; ++c) sim->mach_fuses()[r][c] = the_program().fuse_map[r][c];
        }
        sim->mach_fuses()[at.row][at.column] ^= 0x01;
      }

      EXPECT_EQ(op.run(), OP_DEVICE_FAILED);
      // As the menu ends every device entry.
      module_deactivate();

      EXPECT_EQ(errors, (strings{"Erreur de v\xE9" "rification"}));
      // Without this check, a log shorter than the expected tail would put the iterator below
      // before the beginning.
      ASSERT_GE(log().size(), op.log_end.size());
      EXPECT_EQ(strings(log().end() - static_cast<long>(op.log_end.size()), log().end()), op.log_end);
      // Protection must not follow a failed verification, which matters for auto_mach since it
      // protects the chip when it succeeds.
      EXPECT_FALSE(sim->mach_protected());
    }
  }
}

// The buffer's kind is checked before anything goes out on the line.
TEST_F(mach_ops, operations_that_need_a_fuse_map_refuse_any_other_buffer_and_send_nothing) {
  struct row {
    const char* name;
    op_result (*op)();
    std::int16_t kind;
  };
  const row rows[] = {
      {"program, EPROM image", program_mach, BUFFER_EPROM},
      {"program, empty", program_mach, BUFFER_EMPTY},
      {"verify, EPROM image", verify_mach, BUFFER_EPROM},
      {"verify, empty", verify_mach, BUFFER_EMPTY},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start("type=2764,pace=fast");
    the_program().buffer_kind = r.kind;
    EXPECT_EQ(r.op(), OP_WRONG_BUFFER);
    EXPECT_EQ(errors, (strings{"LE BUFFER N EST PAS DE TYPE JEDEC"}));
    EXPECT_TRUE(log().empty());
    // This is stricter than the empty command log: it looks at the raw bytes sent, so even a byte
    // that forms no logged command would fail.
    EXPECT_TRUE(tap->sent.empty());
  }
}

TEST_F(mach_ops, the_erase_tries_three_times_and_stops_at_the_first_blank_test_passed) {
  struct row {
    int erases_needed;  // the module's erase that finally blanks the MACH; 0 never
    int attempts;
    op_result result;
    strings errors;
    const char* message;
  };
  // The last row never gets a blank chip and shows the limit of three attempts. Its failure is an
  // error frame, whereas a blank test run on its own reports failure as a status text.
  const row rows[] = {
      {1, 1, OP_DONE, {}, "MACH EFFACE"},
      {2, 2, OP_DONE, {}, "MACH EFFACE"},
      {3, 3, OP_DONE, {}, "MACH EFFACE"},
      {0, 3, OP_DEVICE_FAILED, {"ECHEC EFFACEMENT MACH"}, "ECHEC EFFACEMENT MACH"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("erase " + std::to_string(r.erases_needed));
    start("type=2764,pace=fast,mach_erases=" + std::to_string(r.erases_needed));

    EXPECT_EQ(erase_mach(), r.result);

    strings expected;
    // Each attempt adds the four entries of ERASE, so two attempts give eight and three give
    // twelve.
    for (int i = 0; i < r.attempts; ++i) expected = expected + ERASE;
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(errors, r.errors);
    EXPECT_EQ(message_line(), r.message);
    EXPECT_EQ(shown.titles.front(), "PROGRESSION BLANK TEST DU MACH");
  }
}

// The chip starts with an altered byte and must end with exactly the loaded map. The log shows the
// order: erase with its blank test, the map with its sum, then a full read to verify.
TEST_F(mach_ops, programming_erases_sends_rows_from_column_0_up_and_verifies) {
  load_fuse_map(programmable_pattern);
  make_mach_not_blank(*sim);

  EXPECT_EQ(program_mach(), OP_DONE);

  EXPECT_EQ(log(), (ERASE + strings{"Zi", fuse_map_sum(), "Zi", "Zr"}));
  EXPECT_TRUE(mach_holds_fuse_map(*sim));
  EXPECT_EQ(shown.titles, (strings{"PROGRESSION BLANK TEST DU MACH", "PROGRESSION PROGRAMMATION DU MACH",
                                  "PROGRESSION DE LA VERIFICATION DU MACH"}));
  EXPECT_EQ(message_line(), "MACH VERIFIE");
  EXPECT_TRUE(errors.empty());
}

// Two points where the run must end. When the erase fails, three attempts are logged and no Zw
// follows; when the sum disagrees, the Zw is logged but no Zr, so there is no verification.
TEST_F(mach_ops, programming_stops_when_the_erase_fails_or_the_sum_disagrees) {
  start("type=2764,pace=fast,mach_erases=0");
  load_fuse_map(programmable_pattern);
  EXPECT_EQ(program_mach(), OP_DEVICE_FAILED);
  EXPECT_EQ(log(), ERASE + ERASE + ERASE);
  EXPECT_EQ(errors, (strings{"ECHEC EFFACEMENT MACH"}));

  start("type=2764,pace=fast,bad_sum=1");
  // The second start reset the program, so the map has to be loaded again.
  load_fuse_map(programmable_pattern);
  EXPECT_EQ(program_mach(), OP_CHECKSUM_ERROR);
  EXPECT_EQ(log(), (ERASE + strings{"Zi", fuse_map_sum()}));
  EXPECT_EQ(errors, (strings{"Erreur de communication"}));
}

TEST_F(mach_ops, the_blank_test_answers_with_its_texts_and_no_acknowledgement) {
  EXPECT_EQ(blank_check_mach(), OP_DONE);
  EXPECT_EQ(message_line(), "REUSSITE TEST VIRGINITE MACH");
  EXPECT_EQ(shown.titles, (strings{"PROGRESSION BLANK TEST DU MACH"}));
  EXPECT_TRUE(shown.steps.empty());

  make_mach_not_blank(*sim);
  EXPECT_EQ(blank_check_mach(), OP_DEVICE_FAILED);
  EXPECT_EQ(message_line(), "ECHEC TEST VIRGINITE MACH");
  // The log was not cleared between the two tests, so it holds both pairs.
  EXPECT_EQ(log(), (strings{"Zi", "Zb", "Zi", "Zb"}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(mach_ops, a_test_verdict_other_than_g_or_b_is_a_bad_reply_and_ends_the_run) {
  struct row {
    const char* name;
    op_result (*op)();
    strings log;
    op_result result;
  };
  // Each log ends with the command whose verdict was altered. The operations that erase before
  // their first blank test show one full attempt; auto_mach tests first and stops before any
  // erase.
  const row rows[] = {
      {"blank_check_eprom", blank_check_eprom, {"M0", "I", "Yb 8192 FF"}, OP_BAD_REPLY},
      {"verify_eprom_copy", verify_eprom_copy, {"I", "Yv 8192"}, OP_BAD_REPLY},
      {"auto_eprom", auto_eprom, {"M0", "I", "Yb 8192 FF"}, OP_BAD_REPLY},
      {"blank_check_mach", blank_check_mach, {"Zi", "Zb"}, OP_BAD_REPLY},
      {"verify_mach_copy", verify_mach_copy, {"Zi", "Zv"}, OP_BAD_REPLY},
      // No further attempt after a reply that is not a verdict.
      {"erase_mach", erase_mach, ERASE, OP_BAD_REPLY},
      // The programming reports any failed erase as a failed device.
      {"program_mach", program_mach, ERASE, OP_DEVICE_FAILED},
      {"copy_mach_from_eprom", copy_mach_from_eprom, ERASE, OP_BAD_REPLY},
      {"auto_mach", auto_mach, {"Zi", "Zb"}, OP_BAD_REPLY},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start("type=2764,pace=fast");
    // program_mach refuses a buffer that is not a fuse map, and then no verdict would ever be
    // asked for. The operations that don't use the map are not affected by it.
    load_fuse_map(programmable_pattern);
    // start creates a new tap, so this must be set after it. The module still sends a proper
    // verdict; the tap swaps the byte on its way to the program and does so once.
    tap->first_verdict_as = 'X';

    EXPECT_EQ(r.op(), r.result);

    // Two seconds of virtual time give a late command the chance to show up in the log before it
    // is compared.
    platform::pause_ms(2000);
    EXPECT_EQ(log(), r.log);
    EXPECT_EQ(errors, (strings{"Erreur de communication"}));
    EXPECT_FALSE(sim->mach_protected());
  }
}

// The module copies from the source EPROM by itself and then compares the two. The program waits
// COPY_WAIT_MS before reading the acknowledgement, even when the module answers at once, as in the
// first row.
TEST_F(mach_ops, the_copy_from_the_source_eprom_waits_five_seconds_for_its_acknowledgement) {
  struct row {
    const char* name;
    const char* options;
    bool layout;
    op_result result;
    const char* message;
  };
  const row rows[] = {
      {"acknowledged at once", "type=27256,pace=fast", true, OP_DONE, "COPIE MACH VERIFIEE"},
      {"acknowledged during the wait", "type=27256,pace=line", true, OP_DONE, "COPIE MACH VERIFIEE"},
      {"source without a fuse map", "type=27256,pace=fast", false, OP_DEVICE_FAILED,
       "ECHEC VERIFICATION RECOPIE MACH"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start(r.options);
    // The map is not sent; it is what the chip is compared with at the end.
    load_fuse_map(programmable_pattern);
    // Without this the source stays blank. The copy command still runs, and the comparison after
    // it reports the failure as a status text, not as an error frame.
    if (r.layout) sim->source() = converted_image(32768);
    the_program().buffer_kind = BUFFER_EMPTY;  // the buffer takes no part

    EXPECT_EQ(copy_mach_from_eprom(), r.result);

    EXPECT_EQ(log(), (ERASE + strings{"Zi", "Zc", "Zi", "Zv"}));
    EXPECT_EQ(message_line(), r.message);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(shown.titles, (strings{"PROGRESSION BLANK TEST DU MACH", "PROGRESSION DE LA RECOPIE MACH",
                                    "PROGRESSION DE LA VERIFICATION DE LA RECOPIE MACH"}));
    if (r.layout) {
      EXPECT_TRUE(mach_holds_fuse_map(*sim));
    }

    // From the 'c' of "Zc" to the 'Z' of the next "Zi": the wait, then the
    // acknowledgement read, then the next command's own pause.
    std::uint32_t c_sent = 0, next_sent = 0;
    // The bounds leave a byte before and after each position looked at, since the match needs the
    // 'Z' before the 'c' and the time of the byte that follows.
    for (std::size_t i = 1; i + 1 < tap->sent.size(); ++i) {
      if (tap->sent[i - 1].byte == 'Z' && tap->sent[i].byte == 'c') {
        c_sent = tap->sent[i].ms;
        next_sent = tap->sent[i + 1].ms;
      }
    }
    // Zero means that no "Zc" was found. The difference below would then be meaningless.
    ASSERT_NE(c_sent, 0u);
    // The lower bound shows that the wait was not cut short, and the upper one that little else
    // was added: the next command starts from 10 ms to just under 100 ms after the wait ends.
    EXPECT_GE(next_sent - c_sent, COPY_WAIT_MS + 10);
    EXPECT_LT(next_sent - c_sent, COPY_WAIT_MS + 100);
  }
}

TEST_F(mach_ops, protection_sends_one_command_and_always_reports_success) {
  struct row {
    const char* options;
    strings errors;
  };
  // In the second row both acknowledgements of the single command are bad. That gives two error
  // frames, yet the result is still OP_DONE and the message line ends with the success text.
  const row rows[] = {
      {"type=2764,pace=fast", {}},
      {"type=2764,pace=fast,bad_ack=both", {"Erreur de communication", "Erreur de communication"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.options);
    start(r.options);
    EXPECT_EQ(protect_mach(), OP_DONE);
    EXPECT_EQ(log(), (strings{"Zp1"}));
    EXPECT_EQ(errors, r.errors);
    EXPECT_EQ(message_line(), "REUSSITE PROTECTION MACH");
    EXPECT_TRUE(shown.titles.empty()) << "no status frame of its own";
    EXPECT_TRUE(sim->mach_protected());
  }
}

// The run starts with a blank test. A blank chip goes straight to programming, which erases again
// on its own; a chip that is not blank is erased first. After a successful programming comes the
// protection, so Zp1 in the log marks a run that went all the way.
TEST_F(mach_ops, the_auto_run_takes_the_branch_the_blank_test_gives_and_stops_at_the_first_failure) {
  const strings verify = {"Zi", "Zr"};
  struct row {
    const char* name;
    bool blank;
    std::int16_t kind;
    bool programmable;  // the map only clears bits of a blank MACH
    strings log;        // with "Zw" standing for the programming
    op_result result;
    strings errors;
    bool protected_after;
  };
  // With an EPROM image in the buffer, the refusal comes at the programming step, so a chip that
  // is not blank has already been erased by then, as Z0 in its log shows. With a fuse map that
  // same branch verifies twice: once within the programming and once more before the protection.
  const row rows[] = {
      {"blank, fuse map", true, BUFFER_MACH, true,
       strings{"Zi", "Zb"} + ERASE + strings{"Zi", "Zw"} + verify + strings{"Zp1"}, OP_DONE, {}, true},
      {"blank, EPROM image", true, BUFFER_EPROM, true, {"Zi", "Zb"}, OP_WRONG_BUFFER,
       {"LE BUFFER N EST PAS DE TYPE JEDEC"}, false},
      {"not blank, EPROM image", false, BUFFER_EPROM, true, {"Zi", "Zb", "Z0", "Zi", "Zb"}, OP_WRONG_BUFFER,
       {"LE BUFFER N EST PAS DE TYPE JEDEC"}, false},
      {"not blank, fuse map", false, BUFFER_MACH, true,
       strings{"Zi", "Zb", "Z0", "Zi", "Zb"} + ERASE + strings{"Zi", "Zw"} + verify + verify + strings{"Zp1"},
       OP_DONE, {}, true},
      {"blank, map the MACH cannot take", true, BUFFER_MACH, false,
       strings{"Zi", "Zb"} + ERASE + strings{"Zi", "Zw"} + verify, OP_DEVICE_FAILED,
       {"Erreur de v\xE9" "rification"}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start("type=2764,pace=fast");
    load_fuse_map(r.programmable ? programmable_pattern : fuse_pattern);
    // load_fuse_map sets BUFFER_MACH, so the row's own kind must be stored after it.
    the_program().buffer_kind = r.kind;
    if (!r.blank) make_mach_not_blank(*sim);

    EXPECT_EQ(auto_mach(), r.result);

    strings expected = r.log;
    for (std::string& entry : expected) {
      // The sum depends on the map the row loaded, so the table holds a bare "Zw" that is replaced
      // here, with "Zw sum=B4" for programmable_pattern.
      if (entry == "Zw") entry = fuse_map_sum();
    }
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(errors, r.errors);
    EXPECT_EQ(sim->mach_protected(), r.protected_after);
    if (r.result == OP_DONE) {
      EXPECT_EQ(message_line(), "REUSSITE PROTECTION MACH");
    }
    if (!r.blank) {
      // Guards the access to titles[1]. The first title belongs to the blank test; the second
      // shows that the erase branch was taken.
      ASSERT_GE(shown.titles.size(), 2u);
      EXPECT_EQ(shown.titles[1], "PROGRESSION DE L EFFACEMENT DU MACH");
    }
  }
}

}  // namespace
}  // namespace device_test
