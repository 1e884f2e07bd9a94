// Shared set-up of the buffer tests: a clean buffer, screen and keyboard,
// and drive C: mapped to a fresh temporary folder for the test's files.
#pragma once

#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "console/buffer_operations.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "screen/screen_kit.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class buffer_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program();
    platform::reset_machine();
    platform::map_drive('C', dir.string());
  }
  void TearDown() override { platform::reset_machine(); }

  std::string host(const std::string& name) const { return (dir / name).string(); }

  void write_file(const std::string& name, const std::string& bytes) const {
    test_support::write_file(host(name), bytes);
  }
  std::string read_file(const std::string& name) const { return test_support::read_file(host(name)); }

  // For files with no fuse outside the map: one reported fails the test.
  static jedec_outside_reporter no_fuse_outside() {
    return {[](void*, int line) { ADD_FAILURE() << "a fuse outside the map on line " << line; }};
  }

  static bool status_shows(const std::string& text) {
    return platform::screen_row(23).find(text) != std::string::npos;
  }

  test_support::scratch_folder scratch{"ormek_buffer_"};
  const std::filesystem::path dir = scratch.path();
};
