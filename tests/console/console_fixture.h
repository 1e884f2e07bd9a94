// A clean machine on the virtual clock for the console tests: a small fake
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
#include "tests/support/link_reset.h"
#include "tests/support/screen_reset.h"
#include "tests/support/screen_text.h"

namespace console_test {

// Echoes every byte; answers "Hr" with the identification text, 'V' with
// the version bytes and "OK", and an activation byte after 'J' with "OK".
// A silent module sends nothing at all.
class fake_module : public platform::serial_line {
 public:
  bool silent = false;
  std::uint8_t version_low = 0x00;
  std::uint8_t version_high = 0x03;
  std::string received;

  int count(char c) const { return static_cast<int>(std::count(received.begin(), received.end(), c)); }

  void send(std::uint8_t byte) override {
    const char previous = received.empty() ? '\0' : received.back();
    received += static_cast<char>(byte);
    if (silent) return;
    reply({static_cast<char>(byte)});
    if (byte == 'V') reply({static_cast<char>(version_low), static_cast<char>(version_high), 'O', 'K'});
    if (previous == 'J' && (byte == '0' || byte == '1' || byte == '2' || byte == 0 || byte == 2)) reply("OK");
    if (previous == 'H' && byte == 'r') reply("ORMEK SYS");
  }
  void set_format(std::uint32_t, std::uint8_t) override {}
  void set_modem_lines(bool, bool) override {}
  bool cts() const override { return true; }
  std::optional<std::uint8_t> receive() override {
    if (incoming_.empty()) return std::nullopt;
    const std::uint8_t byte = incoming_.front();
    incoming_.pop_front();
    return byte;
  }

 private:
  void reply(const std::string& bytes) {
    for (char c : bytes) incoming_.push_back(static_cast<std::uint8_t>(c));
  }
  std::deque<std::uint8_t> incoming_;
};

class console_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    set_op_sink(&screen);
    platform::use_virtual_clock();
    auto line = std::make_unique<fake_module>();
    module = line.get();
    platform::wire_port(1, std::move(line));
    old_dir = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() /
          ("ormek_console_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    reset_all();
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }

  // link_port opened on the fake module, as the discovery leaves it.
  void open_link() { test_support::open_link_port(); }

  void write_file(const std::string& name, const std::string& bytes) { test_support::write_file(dir / name, bytes); }

  screen_sink screen;
  main_loop_state loop;  // as the main function holds it
  fake_module* module = nullptr;
  std::filesystem::path dir;
  std::filesystem::path old_dir;

 private:
  void reset_all() {
    test_support::reset_link_and_pc();
    test_support::reset_screen_and_keys();
    reset_prog_buffer();
    loop = main_loop_state{};
    shown_kind = BUFFER_EMPTY;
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
