// The configuration, the version and EPROM-type queries, the one-word
// commands and the activation exchanges.
#include <string>

#include "link_fixture.h"

namespace link_test {
namespace {

using module_queries = link_fixture;

// The two reply bytes form a signed 16-bit code, low byte first, and the version is that code over
// 256: FF 02 is 0x02FF = 767, or 2.99609375, just under the 3.0 from which the text form is used.
// A high byte of 0x80 or more makes the version negative, so it takes the binary form.
TEST_F(module_queries, the_version_chooses_the_activation_form) {
  struct row {
    std::uint8_t low, high;
    std::int32_t code;
    double version;
    std::string activation, deactivation;
  };
  // The binary deactivation needs its explicit length of 2, since a plain literal would end at the
  // zero byte.
  const row rows[] = {
      {0x00, 0x03, 768, 3.0, "J1J2", "J0"},
      {0xFF, 0x02, 767, 2.99609375, std::string("J\x02"), std::string("J\x00", 2)},
      {0x00, 0xFF, -256, -1.0, std::string("J\x02"), std::string("J\x00", 2)},
      {0x00, 0x80, -32768, -128.0, std::string("J\x02"), std::string("J\x00", 2)},
      {0x34, 0x12, 0x1234, 18.203125, "J1J2", "J0"},
  };
  for (const row& r : rows) {
    // GoogleTest has already run SetUp once before the body and runs TearDown once more after it,
    // so both must bear being repeated.
    SetUp();
    scripted_line& module = open_link();
    module.answer("V", std::string{static_cast<char>(r.low), static_cast<char>(r.high)} + "OK");
    // Exact comparison is sound here: dividing a 16-bit integer by 256 loses nothing in a double.
    EXPECT_EQ(query_version(), r.version) << "code " << r.code;
    EXPECT_EQ(the_program().module_version_code, r.code);
    EXPECT_EQ(module.sent_text(), "V");

    // Drops the "V", so that the next comparison sees the activation bytes alone.
    module.clear_sent();
    bool text_form = r.activation == "J1J2";
    if (text_form) {
      module.answer("J1", "OK");
      module.answer("J2", "OK");
    } else {
      module.answer(std::string("J\x02"), "OK");
    }
    std::uint32_t took = elapsed_ms(module_activate);
    EXPECT_EQ(module.sent_text(), r.activation) << "code " << r.code;
    // The text form waits 500 ms after each acknowledgement.
    if (text_form) {
      EXPECT_GE(took, 1000u) << "code " << r.code;
    } else {
      EXPECT_LT(took, 10u) << "code " << r.code;
    }

    module.clear_sent();
    module.answer(r.deactivation, "OK");
    module_deactivate();
    EXPECT_EQ(module.sent_text(), r.deactivation) << "code " << r.code;
    EXPECT_EQ(platform::bell_count(), 0) << "code " << r.code;
    TearDown();
  }
}

TEST_F(module_queries, the_version_query_drops_old_bytes_first) {
  scripted_line& module = open_link();
  // Left in place, these bytes would pass for a well-formed reply: code 0x0101, version
  // 1.00390625.
  leave_in_ring(module, "\x01\x01OK");
  module.answer("V", std::string("\x00\x03OK", 4));
  EXPECT_EQ(query_version(), 3.0);
}

TEST_F(module_queries, the_eprom_type_reply_gives_the_type) {
  struct row {
    char reply;
    std::int16_t type;
  };
  const row rows[] = {{'3', 1}, {'4', 2}, {'5', 3}, {'A', 0}, {'2', 0}};
  for (const row& r : rows) {
    SetUp();
    scripted_line& module = open_link();
    // The trailing 'n' marks how far the query read: it comes next only if the "OK" was consumed.
    module.answer("I", std::string{r.reply} + "OKn");
    EXPECT_EQ(query_eprom_type(), r.type) << r.reply;
    EXPECT_EQ(the_program().eprom_type, r.type) << r.reply;
    EXPECT_EQ(module.sent_text(), "I");
    // The acknowledgement is read only after a known type.
    EXPECT_EQ(link_receive(), r.type == 0 ? 'O' : 'n') << r.reply;
    TearDown();
  }
}

TEST_F(module_queries, the_one_word_commands_send_their_text_and_take_the_acknowledgement) {
  struct row {
    void (*command)();
    const char* text;
  };
  const row rows[] = {{cmd_zi, "Zi"}, {cmd_z0, "Z0"}, {cmd_m0, "M0"}};
  for (const row& r : rows) {
    SetUp();
    scripted_line& module = open_link();
    module.answer(r.text, "OKn");
    r.command();
    EXPECT_EQ(module.sent_text(), r.text);
    EXPECT_EQ(link_receive(), 'n') << r.text;
    TearDown();
  }
}

TEST_F(module_queries, the_configuration_goes_out_paced_and_its_echoes_are_dropped) {
  scripted_line& module = open_link();
  std::string expected;
  for (const char* text : CONFIG_TEXTS) expected += text;
  // Spelled out in full so that a changed table entry fails here, before anything is sent.
  ASSERT_EQ(expected,
            "FH0Fl0Ahr0Ahw0Ae1Fhk0Fe1F 0Fk1MhrlMhwlMe1Xhr0Xhw0Yhr0Yhw0Ye1Zhr0Zhw0Ze1");
  std::uint32_t took = elapsed_ms(configure_module);
  ASSERT_EQ(module.sent_text(), expected);
  // The stamps are in microseconds: at least 5 ms between neighbouring bytes.
  for (std::size_t i = 1; i < module.sent.size(); ++i)
    ASSERT_GE(module.sent_at[i] - module.sent_at[i - 1], 5000u) << "byte " << i;
  // For these 71 bytes, at least 365 ms.
  EXPECT_GE(took, expected.size() * 5 + 10);
  // An echo still queued would be returned here instead of the timeout.
  EXPECT_THROW(link_receive(), link_timeout);
}

}  // namespace
}  // namespace link_test
