// The serial driver on a fresh PC: a test line on COM1, every port access
// recorded with the interrupt flag at that moment.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/support/scripted_line.h"
#include "platform/trace.h"
#include "serial/serial.h"

struct recorded_access {
  bool is_write;
  std::uint16_t port;
  std::uint8_t value;
  bool interrupts_on;
  bool operator==(const recorded_access&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const recorded_access& a) {
  return os << (a.is_write ? "out " : "in ") << std::hex << a.port << " " << int(a.value)
            << (a.interrupts_on ? "" : " (cli)") << std::dec;
}

class serial_test : public ::testing::Test {
 protected:
  void SetUp() override { fresh_pc(); }
  void TearDown() override {
    platform::reset_pc();
    platform::close_trace();
  }

  // Power-on PC, COM1 wired to a test line.
  void fresh_pc() {
    platform::reset_machine();
    com1 = &test_support::wire_scripted_line(1);
    platform::set_port_observer([this](const platform::port_access& a) {
      accesses.push_back({a.is_write, a.port, a.value, platform::interrupts_enabled()});
    });
    accesses.clear();
  }

  std::vector<recorded_access> writes() const {
    std::vector<recorded_access> out;
    for (const recorded_access& a : accesses)
      if (a.is_write) out.push_back(a);
    return out;
  }
  int reads_of(std::uint16_t port) const {
    int n = 0;
    for (const recorded_access& a : accesses) n += !a.is_write && a.port == port;
    return n;
  }

  test_support::scripted_line* com1 = nullptr;
  std::vector<recorded_access> accesses;
};
