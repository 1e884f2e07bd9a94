// Option texts of "sim:" and of the qx3sim arguments.
#include <gtest/gtest.h>

#include "simulator/sim_options.h"

namespace {

TEST(sim_options_test, defaults_and_values) {
  sim::options parsed;
  // An empty text is valid and leaves every default in place; a returned value would be an error
  // message.
  auto error = sim::parse_options("", parsed);
  ASSERT_FALSE(error) << *error;
  const sim::options* defaults = &parsed;
  EXPECT_EQ(defaults->type, 27256);
  // The version is held in 256ths: 3.00 is 768, and 2.99609375 below is 767, one step less.
  EXPECT_EQ(defaults->version_code, 768);
  EXPECT_EQ(defaults->pace, sim::pace_mode::LINE);
  EXPECT_EQ(defaults->fault.mach_erases, 1);

  sim::options all;
  error = sim::parse_options(
      "type=2764,version=2.99609375,source=s.bin,dest=d.bin,mach=m.bin,pace=fast,"
      "silent_after=12,bad_echo=1,bad_ack=second,bad_sum=1,type_reply=6,dest_never_blank=1,"
      "mach_erases=4,delay=300",
      all);
  ASSERT_FALSE(error) << *error;
  const sim::options* set = &all;
  EXPECT_EQ(set->type, 2764);
  EXPECT_EQ(set->version_code, 767);
  EXPECT_EQ(set->source, "s.bin");
  EXPECT_EQ(set->dest, "d.bin");
  EXPECT_EQ(set->mach, "m.bin");
  EXPECT_EQ(set->pace, sim::pace_mode::FAST);
  EXPECT_EQ(set->fault.silent_after, 12u);
  EXPECT_TRUE(set->fault.bad_echo);
  EXPECT_FALSE(set->fault.bad_ack_first);
  // Only the second acknowledgement is spoiled; the first flag must stay clear, as the two are set
  // independently.
  EXPECT_TRUE(set->fault.bad_ack_second);
  EXPECT_TRUE(set->fault.bad_sum);
  // The option's 6 is kept as the character, not as the number 6.
  EXPECT_EQ(set->fault.type_reply, '6');
  EXPECT_TRUE(set->fault.dest_never_blank);
  EXPECT_EQ(set->fault.mach_erases, 4);
  EXPECT_EQ(set->fault.reply_delay_ms, 300u);

  sim::options negative;
  // Negative versions are accepted and scaled the same way, -1 * 256 = -256.
  error = sim::parse_options("version=-1", negative);
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(negative.version_code, -256);
}

TEST(sim_options_test, bad_options_are_refused_with_their_name) {
  struct row {
    const char* text;
    // Matched as a substring, so a row may give only the start of a message, as for version=200,
    // where just the option's name is checked.
    const char* message_part;
  };
  // Well-formed numbers can be refused too: 200 is too large a version, a negative byte count is
  // not taken, and a delay must be whole. In the last row a valid first option does not save the
  // text; the message quotes the item that lacks its equals sign.
  const row rows[] = {
      {"type=2716", "type : 2764, 27128 ou 27256 attendu"},
      {"version=three", "version : un num\xC3\xA9ro de version comme 3.00 attendu"},
      {"version=200", "version : "},
      {"pace=slow", "pace : line ou fast attendu"},
      {"silent_after=-1", "silent_after : un nombre d'octets attendu"},
      {"bad_ack=third", "bad_ack : first, second ou both attendu"},
      {"bad_echo=2", "bad_echo : 1 ou 0 attendu"},
      {"bad_sum=maybe", "bad_sum : 1 ou 0 attendu"},
      {"type_reply=ab", "type_reply : un caract\xC3\xA8re ou 0xHH attendu"},
      {"dest_never_blank=2", "dest_never_blank : 1 ou 0 attendu"},
      {"mach_erases=x", "mach_erases : un nombre d'effacements"},
      {"delay=1.5", "delay : un nombre de millisecondes"},
      {"source=", "source : un nom de fichier attendu"},
      {"colour=red", "option inconnue \"colour\""},
      {"type=2764,fast", "\"fast\" : cl\xC3\xA9=valeur attendu"},
  };
  for (const auto& r : rows) {
    sim::options opts;
    auto error = sim::parse_options(r.text, opts);
    // Fatal because the next line dereferences the message, which is absent when the text was
    // accepted.
    ASSERT_TRUE(error) << r.text;
    EXPECT_NE(error->find(r.message_part), std::string::npos) << r.text << " gave: " << *error;
  }
}

}  // namespace
