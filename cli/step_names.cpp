/*
 * Finds a step's title and transfer traits in a fixed table, using the step's own value as the
 * index. The rows must therefore stand in the order of the op_step values. The table is static, so
 * the returned reference stays valid after the call.
 */
#include "cli/step_names.h"

const step_name& name_of(op_step step) {
  static const step_name NAMES[] = {
      {"Reading the source EPROM", false, false},
      {"Reading the destination EPROM", false, false},
      {"Testing that the destination EPROM is blank", false, false},
      {"Programming the destination EPROM", false, true},
      {"Verifying the destination EPROM", false, true},
      {"Copying the source EPROM onto the destination", false, false},
      {"Comparing the copy with the source EPROM", false, false},
      {"Reading the MACH", true, false},
      {"Testing that the MACH is blank", true, false},
      {"Erasing the MACH", true, false},
      {"Programming the MACH", true, false},
      {"Verifying the MACH", true, false},
      {"Programming the MACH from the source EPROM", true, false},
      {"Comparing the MACH with the source EPROM", true, false},
  };
  // Only the number of rows is checked here; two rows in the wrong order would still compile.
  static_assert(sizeof NAMES / sizeof NAMES[0] == STEP_VERIFY_MACH_COPY + 1, "a name for every step");
  return NAMES[step];
}
