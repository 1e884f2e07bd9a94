#include "cli/qx3_state.h"

#include <algorithm>

qx3_state qx3;

void reset_qx3_state() { qx3 = qx3_state{}; }

bool reported_error(op_reason reason) {
  return std::find(qx3.errors.begin(), qx3.errors.end(), reason) != qx3.errors.end();
}
