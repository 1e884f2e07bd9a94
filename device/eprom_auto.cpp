// Blank test, programming and verification of the destination in one run.
#include "device/eprom_ops.h"

op_result auto_eprom() {
  const op_result r = blank_check_eprom();
  if (r != OP_DONE) return r;
  return program_eprom();
}
