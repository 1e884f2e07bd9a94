// What a wrong reply held, for a program that names it: which reply it
// was, what the PC expected and what came.
#pragma once

#include <cstdint>

enum link_fault_kind : std::uint8_t {
  FAULT_SUM,              // a transfer's sum byte; expected is the PC's own sum
  FAULT_ACKNOWLEDGEMENT,  // the "OK": first byte in the high half of each value
  FAULT_VERDICT,          // a module test's 'G' or 'B'
  FAULT_EPROM_TYPE,       // the reply to 'I': '3', '4' or '5'
};

struct link_fault {
  link_fault_kind kind;
  std::uint16_t expected;  // for FAULT_SUM and FAULT_ACKNOWLEDGEMENT
  std::uint16_t received;
};
