// Virtual chips backed by files: created blank when missing, written back
// after every change, found again by the next module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/simulator/sim_test_support.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

class SimChipFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("sim_chips_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const char* name) const { return (dir / name).string(); }
  std::string options() const {
    return "pace=fast,source=" + path("src.bin") + ",dest=" + path("dst.bin") +
           ",mach=" + path("mach.bin");
  }
  std::string contents(const char* name) const {
    std::ifstream file(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  fs::path dir;
};

TEST_F(SimChipFiles, MissingFilesAreCreatedBlank) {
  sim_test::pc_side pc("type=27128," + options());
  EXPECT_EQ(contents("src.bin"), std::string(16384, '\xFF'));
  EXPECT_EQ(contents("dst.bin"), std::string(16384, '\xFF'));
  EXPECT_EQ(contents("mach.bin"), std::string(4392, '\x0F') + '\0');
}

TEST_F(SimChipFiles, ChangesAreWrittenBackAndFoundNextRun) {
  {
    sim_test::pc_side pc(options());
    pc.send("M0"s + "Yo\x01\x00\x00"s + "Yw\x00\x02\x12\x34"s);
    std::string after_program = contents("dst.bin");
    EXPECT_EQ(after_program.substr(0, 258), std::string(256, '\0') + "\x12\x34");
    std::string map(4392, '\x0F');
    map[100] = 0x05;
    pc.send("Zw" + map + "Zp1");
    EXPECT_EQ(contents("mach.bin"), map + '\x01');
  }
  sim_test::pc_side again(options());
  EXPECT_EQ(again.m->destination()[256], 0x12);
  EXPECT_EQ(again.m->destination()[258], 0xFF);
  EXPECT_EQ(again.m->mach_fuses()[1][28], 0x05);
  EXPECT_TRUE(again.m->mach_protected());
}

TEST_F(SimChipFiles, ShortImageIsPaddedBlank) {
  std::ofstream(path("src.bin"), std::ios::binary) << "abc";
  sim_test::pc_side pc(options());
  EXPECT_EQ(pc.m->source()[2], 'c');
  EXPECT_EQ(pc.m->source()[3], 0xFF);
}

TEST_F(SimChipFiles, UnusableFilesAreRefused) {
  struct row {
    std::string options;
    const char* message_part;
  };
  std::ofstream(path("big.bin"), std::ios::binary) << std::string(8193, 'x');
  std::ofstream(path("short.mach"), std::ios::binary) << std::string(100, 'x');
  const row rows[] = {
      {"type=2764,source=" + path("big.bin"), "has 8193 bytes, more than the EPROM's 8192"},
      {"mach=" + path("short.mach"), "has 100 bytes, not 4393"},
      {"dest=" + dir.string(), "is a directory"},
      {"dest=" + path("no/such/dir/d.bin"), "cannot write"},
  };
  for (const auto& r : rows) {
    std::string error;
    auto opts = sim::parse_options(r.options, error);
    ASSERT_TRUE(opts) << error;
    EXPECT_FALSE(sim::module::create(*opts, error)) << r.options;
    EXPECT_NE(error.find(r.message_part), std::string::npos) << r.options << " gave: " << error;
  }
}

}  // namespace
