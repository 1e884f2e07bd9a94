/*
 * Searches every error reported in the run, not only the latest status.
 */
#include "cli/qx3_state.h"

#include <algorithm>

bool qx3_state::reported_error(op_reason reason) const {
  return std::find(errors.begin(), errors.end(), reason) != errors.end();
}
