// What qx3 prints at the end: a line (or, for info, a few) on stdout, or the
// JSON object with --json; the one line of a failure on stderr.
#pragma once

#include <vector>

#include "cli/qx3_state.h"
#include "platform/child_processes.h"

// The result on standard output (on standard error when the image went to
// standard output), the failure line on standard error; with several ports
// each process prints one line, named by its port. 0, or the errno of a
// failed write to standard output.
int print_outcome(const qx3_state& qx3, const qx3_outcome& outcome);

// list: the chips qx3 knows, with their sizes; one JSON object with --json.
void print_chip_list(bool json);

// What the processes of several ports printed, in their order (with --json
// one array of their objects); returns the worst exit code. A process ended
// by a signal counts as 128 plus the signal.
int print_gang(const qx3_state& qx3, const std::vector<platform::child_result>& results);
