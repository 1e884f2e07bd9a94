// A clean machine on the virtual clock for the console tests: a small scripted
// module on COM1 reached through the real link, a fresh buffer, screen and
// main loop, and a scratch directory as the current directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "buffer/prog_buffer.h"
#include "console/main_loop.h"
#include "console/screen_sink.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/serial_line.h"
#include "screen/screen_kit.h"
#include "serial/serial.h"
#include "tests/support/file_contents.h"
#include "tests/support/fresh_program.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_line.h"

namespace console_test {

using test_support::scripted_line;

// The module's answer to 'V': the version bytes (low, high) and "OK".
inline void answer_version(scripted_line& module, std::uint8_t low, std::uint8_t high) {
  module.replies["V"] = {static_cast<char>(low), static_cast<char>(high), 'O', 'K'};
}

// A module that echoes every byte and answers "Hr" with the identification
// text, 'V' with version 3.00 and "OK", and an activation after 'J' with "OK".
inline scripted_line& wire_console_module(int com) {
  scripted_line& module = test_support::wire_scripted_line(com);
  module.echo = true;
  module.replies = {{"Hr", "ORMEK SYS"}, {"J0", "OK"}, {"J1", "OK"}, {"J2", "OK"},
                    {std::string("J\0", 2), "OK"}, {"J\x02", "OK"}};
  answer_version(module, 0x00, 0x03);
  return module;
}

class console_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    the_program().sink = &screen;
    platform::use_virtual_clock();
    module = &wire_console_module(1);
    old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    reset_all();
    std::filesystem::current_path(old_dir);
  }

  // link_port opened on the scripted module, as the discovery leaves it.
  void open_link() { test_support::open_link_port(); }

  void write_file(const std::string& name, const std::string& bytes) { test_support::write_file(dir / name, bytes); }

  screen_sink screen;
  main_loop_state loop;  // as the main function holds it
  scripted_line* module = nullptr;
  test_support::scratch_folder scratch{"ormek_console_"};
  const std::filesystem::path dir = scratch.path();
  std::filesystem::path old_dir;

 private:
  void reset_all() {
    test_support::fresh_program();
    loop = main_loop_state{};
  }
};

using test_support::cells_text;

inline std::uint8_t attr_at(int x, int y) { return platform::screen_cell(x, y).attr; }

// True when every cell of columns first..last of row y has the attribute.
inline bool attr_span(int y, int first, int last, std::uint8_t attr) {
  for (int x = first; x <= last; ++x)
    if (attr_at(x, y) != attr) return false;
  return true;
}

}  // namespace console_test
