/*
 * Holds the one shared run state and resets it by assigning a freshly built one.
 */
#include "cli/qx3_state.h"

qx3_state qx3;

void reset_qx3_state() { qx3 = qx3_state{}; }
