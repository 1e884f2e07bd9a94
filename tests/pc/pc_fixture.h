// A fresh PC on the virtual clock for each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/support/scripted_line.h"
#include "platform/serial_line.h"
#include "platform/trace.h"

class pc_test : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::reset_machine();
  }
  void TearDown() override {
    platform::reset_pc();
    platform::close_trace();
  }
};
