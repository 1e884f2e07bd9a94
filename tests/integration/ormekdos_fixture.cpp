/*
 * Resets the program around a test and drives ormekdos_main through a key-wait hook that takes one
 * queued step per wait. Steps run in the order queued, and a running step may queue more. The
 * module pointer must be set before commands is called, since it is dereferenced unchecked.
 */
#include "ormekdos_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "buffer/prog_buffer.h"
#include "console/main_loop.h"
#include "link/module.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/serial_line.h"
#include "screen/screen_kit.h"
#include "simulator/sim_line.h"
#include "tests/support/fresh_program.h"
#include "tests/support/screen_text.h"

namespace integration {

namespace fs = std::filesystem;

void ormekdos_fixture::SetUp() {
  test_support::fresh_program();
  // SetUp may run twice in one folder, so an existing copy must not make this fail.
  fs::copy_file(ORMEK_HELP_FILE, fs::path(folder) / "ORMEKDOS.HLP", fs::copy_options::overwrite_existing);
  fs::current_path(folder);
}

void ormekdos_fixture::TearDown() {
  test_support::fresh_program();
  fs::current_path(previous_folder_);
}

sim::module& ormekdos_fixture::wire_module(const std::string& options) {
  std::unique_ptr<platform::serial_line> line;
  auto error = sim::make_line(options, line);
  EXPECT_FALSE(error) << *error;
  // Taken before the move, which leaves line null.
  module = sim::module_of(line.get());
  platform::wire_port(1, std::move(line));
  return *module;
}

void ormekdos_fixture::at_key_wait(std::function<void()> step) { steps_.push_back(std::move(step)); }

int ormekdos_fixture::run_program() {
  platform::set_key_wait_hook([this] {
    if (steps_.empty()) return;
    // Dequeued before it runs, so the step can change steps_ without touching itself.
    std::function<void()> step = std::move(steps_.front());
    steps_.pop_front();
    step();
  });
  // Stays -1 if the keyboard runs dry.
  int code = -1;
  try {
    code = ormekdos_main();
  } catch (const platform::keyboard_exhausted&) {
    ADD_FAILURE() << "the program waited for a key and no step was left";
  }
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps not reached";
  // The hook captures this, so it must not outlive the fixture.
  platform::set_key_wait_hook(nullptr);
  return code;
}

std::string ormekdos_fixture::row(int y) { return test_support::row_text(y); }

std::vector<std::string> ormekdos_fixture::commands() const { return module->command_log(); }

}  // namespace integration
