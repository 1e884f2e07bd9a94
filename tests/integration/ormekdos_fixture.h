// ORMEKDOS in-process against the simulated module on the virtual clock.
// The program runs in a fresh folder holding the help file; the test drives
// it with steps, each run when the program waits for a key with none
// queued: a step looks at the screen or the module and queues the next keys.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "simulator/module.h"
#include "tests/support/scratch_folder.h"

namespace integration {

class ormekdos_fixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The simulated module on COM1 (options as in "sim:OPTIONS"), COM2 wired
  // to nothing.
  sim::module& wire_module(const std::string& options = "pace=fast");

  // Queues a step for the next key wait.
  void at_key_wait(std::function<void()> step);
  // Runs ORMEKDOS to its end; a key wait with no step left fails the test.
  int run_program();

  // Row y of the screen without its trailing blanks.
  static std::string row(int y);
  // The command log of the module without the configuration texts.
  std::vector<std::string> commands() const;

  sim::module* module = nullptr;
  test_support::scratch_folder scratch{"ormekdos-"};
  const std::string folder = scratch.path().string();

 private:
  std::deque<std::function<void()>> steps_;
  // Where the test started; SetUp and TearDown may run again within a test.
  const std::string previous_folder_ = std::filesystem::current_path().string();
};

}  // namespace integration
