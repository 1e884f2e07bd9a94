// Each command with its echo and its reply, on a module whose source EPROM
// begins with "abcd" and whose destination and MACH are blank.
#include <gtest/gtest.h>

#include "tests/simulator/sim_test_support.h"

using namespace std::string_literals;
using sim_test::pc_side;
using sim_test::shown;

namespace {

// One case of the table: the bytes sent to a fresh module and what must come back. Because the
// echoes are part of output, a lost, doubled or altered echo fails the row just as a wrong reply
// does.
struct protocol_row {
  const char* name;
  std::string input;
  std::string output;  // echoes and reply
  std::string log;     // last command log entry, "" for none
};

// Lengths go high byte first, so \x80\x00 is 32768. Strings holding a zero byte need the s suffix,
// or they would end at that byte. A literal is split where the next character would otherwise be
// read as part of the hex escape. Sums keep only the low byte: "abc" is 0x61+0x62+0x63 = 0x126, so
// '&' (0x26) precedes "OK". In the two "Yb" and "Yv" rows that answer 'B', the last byte equals
// the number of differing bytes: 16 against 0F, and 4 for "abcd" against a blank destination.
const protocol_row PROTOCOL[] = {
    {"identification", "Hr", "HrORMEK SYS", "Hr"},
    {"version 3.00 low byte first", "V", "V\x00\x03OK"s, "V"},
    {"EPROM type 27256", "I", "I5OK", "I"},
    {"activation J1", "J1", "J1OK", "J1"},
    {"activation J2", "J2", "J2OK", "J2"},
    {"deactivation J0", "J0", "J0OK", "J0"},
    {"activation byte form", "J\x02", "J\x02OK", "J#2"},
    {"deactivation byte form", "J\x00"s, "J\x00OK"s, "J#0"},
    {"block address reset", "M0", "M0OK", "M0"},
    {"source read", "Xr\x00\x03"s, "Xr\x00\x03"s "abc&OK", "Xr 3"},
    {"destination read", "Yr\x00\x02"s, "Yr\x00\x02\xFF\xFF\xFEOK"s, "Yr 2"},
    {"destination blank", "Yb\x80\x00\xFF"s, "Yb\x80\x00\xFF" "G"s, "Yb 32768 FF"},
    {"destination against a blank value it lacks", "Yb\x00\x10\x0F"s,
     "Yb\x00\x10\x0F" "B\x00\x00\xFF\x0F\x10"s, "Yb 16 0F"},
    {"fill block", "Yo\x01\x00\x5A"s, "Yo\x01\x00\x5A" "OK"s, "Yo 256 5A"},
    {"write block answers the sum", "Yw\x00\x02\x12\x34"s, "Yw\x00\x02\x12\x34" "FOK"s,
     "Yw 2 sum=46"},
    {"copy block", "Yc\x01\x00"s, "Yc\x01\x00OK"s, "Yc 256"},
    {"compare sockets", "Yv\x00\x08"s, "Yv\x00\x08" "B\x00\x00\xFF" "a\x04"s, "Yv 8"},
    {"compare sockets, nothing to compare", "Yv\x00\x00"s, "Yv\x00\x00G"s, "Yv 0"},
    {"MACH select", "Zi", "ZiOK", "Zi"},
    {"MACH erase", "Z0", "Z0OK", "Z0"},
    {"MACH blank", "Zb", "ZbG", "Zb"},
    {"MACH copy from a source without a fuse map", "Zc", "ZcOK", "Zc"},
    {"MACH compare with a source without a fuse map", "Zv", "ZvB\xFF\xFF\x00\x00\x00"s, "Zv"},
    {"MACH protection", "Zp1", "Zp1OK", "Zp1"},
    {"unknown byte echoed and ignored", "Q", "Q", "?51"},
    {"bad continuation drops the command", "Xq", "Xq", "?71"},
    {"J with another byte", "J\x07", "J\x07", "?07"},
    {"M0 beside Mhrl", "MhrlM0", "MhrlM0OK", "M0"},
    {"Xr beside Xhr0", "Xhr0Xr\x00\x01"s, "Xhr0Xr\x00\x01" "aaOK"s, "Xr 1"},
    {"Z0 beside Zhr0", "Zhr0Zhw0Ze1Z0", "Zhr0Zhw0Ze1Z0OK", "Z0"},
    {"Yo beside Yhr0 Yhw0 Ye1", "Yhr0Yhw0Ye1Yo\x00\x01\x00"s, "Yhr0Yhw0Ye1Yo\x00\x01\x00OK"s,
     "Yo 1 00"},
};

// Each row gets its own module, so chips programmed or a command left half sent by one row cannot
// affect the next.
TEST(sim_protocol_test, each_command_echoes_and_replies) {
  for (const auto& row : PROTOCOL) {
    pc_side pc;
    std::copy_n("abcd", 4, pc.m->source().begin());
    pc.send(row.input);
    EXPECT_EQ(shown(pc.take_all()), shown(row.output)) << row.name;
    const auto& log = pc.m->command_log();
    // The empty case is tested first because back() on an empty log is undefined.
    EXPECT_EQ(log.empty() ? "" : log.back(), row.log) << row.name;
  }
}

// The texts are sent as one run without separators, so the module has to find where each ends. A
// text cut at the wrong place would change the log entries or draw a reply.
TEST(sim_protocol_test, configuration_texts_are_taken_silently) {
  const char* texts[] = {"FH0", "Fl0",  "Ahr0", "Ahw0", "Ae1",  "Fhk0", "Fe1",
                         "F 0", "Fk1",  "Mhrl", "Mhwl", "Me1",  "Xhr0", "Xhw0",
                         "Yhr0", "Yhw0", "Ye1", "Zhr0", "Zhw0", "Ze1"};
  pc_side pc;
  std::string all;
  std::vector<std::string> expected_log;
  for (const char* text : texts) {
    all += text;
    expected_log.push_back(std::string("cfg ") + text);
  }
  pc.send(all);
  EXPECT_EQ(pc.take_all(), all);
  // Configuration texts show up in full_log() with the prefix "cfg " but not in command_log(),
  // which is why rows such as "MhrlM0" can expect plain "M0" as their last entry.
  EXPECT_TRUE(pc.m->command_log().empty());
  EXPECT_EQ(pc.m->full_log(), expected_log);
}

TEST(sim_protocol_test, whole_chip_reads_start_at_zero_and_yr256_takes_the_next_block) {
  pc_side pc;
  // Block 0 is all 'a' and block 1 all 'b', so the first three bytes of a reply are enough to tell
  // which block was read.
  for (int i = 0; i < 512; ++i) pc.m->destination()[i] = static_cast<std::uint8_t>(i < 256 ? 'a' : 'b');
  std::copy_n("xyz", 3, pc.m->source().begin());
  // The echo is as long as the command, so cutting that many bytes leaves the reply. This relies
  // on the queue being empty beforehand, which each call's take_all() ensures for the next.
  auto reply_of = [&](const std::string& command) {
    pc.send(command);
    return shown(pc.take_all().substr(command.size()));
  };
  EXPECT_EQ(reply_of("M0"), "OK");
  // The first "Yr" 256 is block 0, and the block address moves on to 256.
  EXPECT_EQ(reply_of("Yr\x01\x00"s).substr(0, 3), "aaa");
  // Neither "Xr" nor a "Yr" of another length follows the block address,
  // nor moves it.
  EXPECT_EQ(reply_of("Xr\x00\x02"s), shown("xy\xF1OK"));
  EXPECT_EQ(reply_of("Yr\x00\x02"s), shown("aa\xC2OK"));
  EXPECT_EQ(reply_of("Xr\x01\x00"s).substr(0, 3), "xyz");
  // The block address is still 256 after the three reads above, so this one returns block 1.
  EXPECT_EQ(reply_of("Yr\x01\x00"s).substr(0, 3), "bbb");
  EXPECT_EQ(reply_of("M0"), "OK");
  EXPECT_EQ(reply_of("Yr\x01\x00"s).substr(0, 3), "aaa");

  // With the chip blank again, the three one-byte commands below land side by side: 11 at 0, 22 at
  // 1, and the source's byte 2, 'z', at 2.
  std::fill(pc.m->destination().begin(), pc.m->destination().end(), 0xFF);
  // Filling, writing and copying each take the next bytes too.
  pc.send("M0"s + "Yo\x00\x01\x11"s + "Yw\x00\x01\x22"s + "Yc\x00\x01"s + "M0" + "Yr\x00\x04"s);
  std::string all = pc.take_all();
  // The last seven bytes are four of data, the sum and "OK": 11+22+7A+FF = 1AC, sent as AC.
  EXPECT_EQ(shown(all.substr(all.size() - 7)), shown("\x11\x22" "z\xFF\xACOK"s));
}

TEST(sim_protocol_test, mach_read_goes_from_column71_down_and_write_from_column0_up) {
  pc_side pc;
  std::string data;
  for (int r = 0; r < sim::MACH_ROWS; ++r)
    for (int c = 0; c < sim::MACH_COLUMNS; ++c) data += static_cast<char>((r + c) & 0x0F);
  pc.send("Zw" + data);
  std::string reply = pc.take_all().substr(2 + data.size());
  unsigned sum = 0;
  for (unsigned char b : data) sum += b;
  EXPECT_EQ(shown(reply), shown(std::string(1, static_cast<char>(sum & 0xFF)) + "OK"));
  // Row 3, column 5 holds (3+5) & 0x0F = 8. Had the write run from column 71 down, it would hold
  // the byte sent for column 66, (3+66) & 0x0F = 5.
  EXPECT_EQ(pc.m->mach_fuses()[3][5], 8);

  pc.send("Zr");
  std::string read = pc.take_all().substr(2);
  ASSERT_EQ(read.size(), data.size() + 3);
  for (int r = 0; r < sim::MACH_ROWS; ++r)
    for (int j = 0; j < sim::MACH_COLUMNS; ++j)
      ASSERT_EQ(read[r * 72 + j], data[r * 72 + (71 - j)]) << "row " << r << " byte " << j;
  // Reversing the bytes within each row leaves their total unchanged, so the read must answer the
  // same sum as the write.
  EXPECT_EQ(read.substr(data.size()), std::string(1, static_cast<char>(sum & 0xFF)) + "OK");
  char entry[16];
  std::snprintf(entry, sizeof entry, "Zw sum=%02X", sum & 0xFF);
  // "Zr" has been logged since, so the write is the first entry, not the last.
  EXPECT_EQ(pc.m->command_log().front(), entry);
}

}  // namespace
