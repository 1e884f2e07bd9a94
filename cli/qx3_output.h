// What qx3 prints at the end: a line (or, for info, a few) on stdout, or the
// JSON object with --json; the one line of a failure on stderr.
#pragma once

#include "cli/qx3_state.h"

// The result on standard output (on standard error when the image went to
// standard output), the failure line on standard error. 0, or the errno
// of a failed write to standard output.
int print_outcome(const qx3_state& qx3, const qx3_outcome& outcome);

// list: the chips qx3 knows, with their sizes; one JSON object with --json.
void print_chip_list(bool json);
