// A temporary world for the installer: a package folder as the current
// directory, a folder mapped as drive C:, a fresh screen and keyboard.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "install/install_engine.h"
#include "install/installer_state.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "program/program.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

// The cell screen at one moment.
struct screen_shot {
  std::vector<platform::cell> cells;
  int cursor_x = platform::screen_cursor_column();
  int cursor_y = platform::screen_cursor_row();

  screen_shot() {
    for (int y = 1; y <= platform::SCREEN_ROWS; ++y)
      for (int x = 1; x <= platform::SCREEN_COLUMNS; ++x) cells.push_back(platform::screen_cell(x, y));
  }
  const platform::cell& at(int x, int y) const {
    return cells[static_cast<std::size_t>((y - 1) * platform::SCREEN_COLUMNS + (x - 1))];
  }
  std::string text(int x, int y, int count) const {
    std::string t;
    for (int i = 0; i < count; ++i) t += static_cast<char>(at(x + i, y).ch);
    return t;
  }
  int attr(int x, int y) const { return at(x, y).attr; }
  // Where the text first shows, as (column, row); (0, 0) when it does not.
  std::pair<int, int> find(const std::string& wanted) const {
    for (int y = 1; y <= platform::SCREEN_ROWS; ++y) {
      std::size_t x = text(1, y, platform::SCREEN_COLUMNS).find(wanted);
      if (x != std::string::npos) return {static_cast<int>(x) + 1, y};
    }
    return {0, 0};
  }
  bool shows(const std::string& wanted) const { return find(wanted).first != 0; }
  bool same_cells(const screen_shot& other) const {
    return std::equal(cells.begin(), cells.end(), other.cells.begin(), other.cells.end(),
                      [](const platform::cell& a, const platform::cell& b) { return a.ch == b.ch && a.attr == b.attr; });
  }
};

class install_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program();
    platform::reset_machine();
    package = root / "package";
    drive_c = root / "c";
    fs::create_directories(package);
    fs::create_directories(drive_c);
    old_cwd = fs::current_path();
    fs::current_path(package);
    platform::map_drive('C', drive_c.string());
  }

  void TearDown() override {
    platform::reset_machine();
    fs::current_path(old_cwd);
  }

  static void write_file(const fs::path& path, const std::string& bytes) { test_support::write_file(path, bytes); }
  static std::string read_file(const fs::path& path) { return test_support::read_file(path); }

  // Writes every package file with a content of its own.
  void write_package() {
    for (const char* name : INSTALL_FILES) write_file(package / name, std::string("contents of ") + name);
  }

  static std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Each time the program waits for a key: the screen is recorded, then the
  // next answer is queued. With no answer left the keyboard runs dry.
  void answer_with(std::vector<std::string> answers) {
    pending = std::move(answers);
    next_answer = 0;
    screens.clear();
    platform::set_key_wait_hook([this] {
      screens.emplace_back();
      if (next_answer < pending.size()) platform::script_keys(pending[next_answer++]);
    });
  }

  test_support::scratch_folder scratch{"install_test_"};
  const fs::path root = scratch.path();
  fs::path package, drive_c, old_cwd;
  std::vector<std::string> pending;
  std::size_t next_answer = 0;
  std::vector<screen_shot> screens;  // the screen at each wait for a key
};

// Extended keys in a scripted answer: 0 then the scan code.
inline std::string extended(std::uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }
