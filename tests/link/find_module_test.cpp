// Looking for the module on COM1 and COM2.
#include <string>

#include "link_fixture.h"
#include "tests/support/screen_text.h"

namespace link_test {
namespace {

using find_module_test = link_fixture;

// A module that answers the first "Hr" with its echo only and the second
// with the identification text (preceded by noise) after delay_ms.
void answer_second_hr(scripted_line& module, const std::string& reply, std::uint32_t delay_ms) {
  module.answer("Hr", "");
  module.answer("Hr", reply, delay_ms);
}

using test_support::row_text;

TEST_F(find_module_test, the_module_is_found_on_the_port_that_answers_in_time) {
  struct row {
    const char* name;
    int answers_on;  // 0: no module at all
    std::string reply;
    std::uint32_t delay_ms;
    int found;
    const char* console_line;
    bool to_first_hr = false;  // the reply follows the first "Hr", which the flush drops
  };
  const row rows[] = {
      {"COM1", 1, "ORMEK SYS", 0, 1, "COM1: en cours Trouv\xE9"},
      {"COM1, bytes between the letters", 1, "xO\x01RMEK?? SYS", 900, 1, "COM1: en cours Trouv\xE9"},
      {"COM2 only", 2, "ORMEK SYS", 0, 2, "COM2: en cours Trouv\xE9"},
      {"COM1 too late", 1, "ORMEK SYS", 1001, 0, "COM2: en cours"},
      {"letters out of order", 1, "ORMEK YSS", 0, 0, "COM2: en cours"},
      {"no module", 0, "", 0, 0, "COM2: en cours"},
      {"COM1 answering the first Hr only", 1, "ORMEK SYS", 0, 0, "COM2: en cours", true},
  };
  for (const row& r : rows) {
    SetUp();
    scripted_line* module = nullptr;
    if (r.answers_on != 0) {
      module = &wire_echoing_module(r.answers_on);
      if (r.to_first_hr)
        module->answer("Hr", r.reply, r.delay_ms);
      else
        answer_second_hr(*module, r.reply, r.delay_ms);
    }
    std::uint32_t t0 = platform::millis();
    EXPECT_EQ(find_module(), r.found) << r.name;
    std::uint32_t took = platform::millis() - t0;
    EXPECT_EQ(row_text(1), "Recherche port COM :") << r.name;
    EXPECT_EQ(row_text(2), r.console_line) << r.name;
    if (r.found == 0) {
      EXPECT_EQ(the_program().link_port.get(), nullptr) << r.name;
      EXPECT_GE(took, 4000u) << r.name;
      EXPECT_LE(took, 4010u) << r.name;
    } else {
      ASSERT_NE(the_program().link_port.get(), nullptr) << r.name;
      EXPECT_EQ(module->sent_text(), "HrHr") << r.name;
      EXPECT_TRUE(module->dtr) << r.name << ": the port that answered stays open";
    }
    TearDown();
  }
}

TEST_F(find_module_test, the_first_port_is_closed_before_the_second_is_tried) {
  scripted_line& com1 = wire_echoing_module(1);
  scripted_line& com2 = wire_echoing_module(2);
  answer_second_hr(com2, "ORMEK SYS", 0);
  ASSERT_EQ(find_module(), 2);
  EXPECT_EQ(com1.sent_text(), "HrHr");
  EXPECT_FALSE(com1.dtr);
  // The second "Hr" goes out after the 1000 ms pause and the flush that
  // drops the first answer.
  ASSERT_EQ(com2.sent.size(), 4u);
  EXPECT_GE(com2.sent_at[2] - com2.sent_at[1], 1'000'000u);

  // link_port is COM2's: what the link sends goes there.
  link_send('V');
  EXPECT_EQ(com2.sent_text(), "HrHrV");
}

}  // namespace
}  // namespace link_test
