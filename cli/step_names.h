// qx3's words for the steps of the device operations: the title its
// progress display shows, and how an error names the place in a transfer.
#pragma once

#include "link/op_step.h"

struct step_name {
  const char* title;   // "Programming the destination EPROM"
  bool mach;           // its transfer goes by rows of fuse bytes, not blocks
  bool sum_per_block;  // each block has its own sum, not the whole stream
};

const step_name& name_of(op_step step);
