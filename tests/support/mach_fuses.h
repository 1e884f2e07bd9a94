// Shared test set-up: the buffer's fuse map copied into the simulated MACH.
#pragma once

#include "buffer/prog_buffer.h"
#include "simulator/module.h"

namespace test_support {

inline void copy_fuse_map_to_mach(sim::module& module) {
  for (int r = 0; r < FUSE_ROWS; ++r) {
    for (int c = 0; c < FUSE_COLUMNS; ++c) module.mach_fuses()[r][c] = the_program().fuse_map[r][c];
  }
}

}  // namespace test_support
