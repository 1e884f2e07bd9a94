// qx3 run in-process against the simulated module on COM1, on the virtual
// clock: the starter wires the module the test describes, and the run's
// stdout, stderr and exit code are kept.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "buffer/prog_buffer.h"
#include "cli/qx3_main.h"
#include "platform/serial_line.h"
#include "simulator/module.h"
#include "simulator/sim_line.h"
#include "tests/support/fresh_program.h"
#include "tests/support/scratch_folder.h"

namespace cli_test {

// A file's path in a scratch folder.
inline std::string at(const test_support::scratch_folder& dir, const std::string& name) {
  return (dir.path() / name).string();
}

struct run_result {
  int code;
  std::string out;
  std::string err;
};

class qx3_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::fresh_program();
    options = "type=2764,pace=fast";
    prepare = nullptr;
    module = nullptr;
  }
  void TearDown() override { test_support::fresh_program(); }

  // qx3 with these arguments; --port none leaves COM1 unwired.
  run_result run(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"qx3"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = qx3_main(static_cast<int>(argv.size()), argv.data(), starter);
    run_result r{code, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
    return r;
  }

  std::vector<std::uint8_t>& destination() { return module->destination(); }
  const std::vector<std::string>& log() { return module->command_log(); }

  static std::optional<std::string> starter(const std::optional<std::string>& port,
                                            std::array<boot::port_wiring, 2>& wired) {
    wired[1] = {boot::port_wiring::kind::NONE, ""};
    if (port && *port == "none") {
      wired[0] = wired[1];
      return std::nullopt;
    }
    std::unique_ptr<platform::serial_line> line;
    if (auto error = sim::make_line(options, line)) return error;
    module = sim::module_of(line.get());
    if (prepare) prepare(*module);
    platform::wire_port(1, std::move(line));
    wired[0] = {boot::port_wiring::kind::SIM, options};
    return std::nullopt;
  }

  static inline std::string options;
  static inline std::function<void(sim::module&)> prepare;
  static inline sim::module* module = nullptr;
  test_support::scratch_folder dir{"qx3-test-"};
};

}  // namespace cli_test
