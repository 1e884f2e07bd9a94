// A clean machine on the virtual clock with nothing on the serial ports,
// the link's reports drawn on the screen as ORMEKDOS draws them, and
// helpers to open link_port on a scripted module.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/screen_sink.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/scheduler.h"
#include "platform/serial_line.h"
#include "screen/screen_kit.h"
#include "serial/serial.h"
#include "tests/support/fresh_program.h"
#include "tests/support/scripted_line.h"

namespace link_test {

using test_support::scripted_line;

// A module on the port that echoes every byte it gets (a test may turn the
// echo off or make it wrong) and answers what the test scripts.
inline scripted_line& wire_echoing_module(int com) {
  scripted_line& module = test_support::wire_scripted_line(com);
  module.echo = true;
  return module;
}

class link_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::fresh_program();
    the_program().sink = &screen;
  }
  void TearDown() override {
    test_support::fresh_program();
  }

  // A scripted module on COM1, reached through link_port.
  scripted_line& open_link() {
    scripted_line& module = wire_echoing_module(1);
    test_support::open_link_port();
    return module;
  }

  // Services the machine until every byte the module sent so far has
  // reached the receive ring (the UART takes one byte per service).
  void settle(const scripted_line& module) {
    while (!module.drained()) platform::service();
  }

  // Bytes the module sent unasked, already waiting in the receive ring.
  void leave_in_ring(scripted_line& module, const std::string& bytes) {
    module.arrive(bytes, 0);
    platform::run_due_events();
    settle(module);
  }

  screen_sink screen;

  // Milliseconds of virtual time that fn takes.
  template <typename F>
  std::uint32_t elapsed_ms(F fn) {
    std::uint32_t t0 = platform::millis();
    fn();
    return platform::millis() - t0;
  }
};

}  // namespace link_test
