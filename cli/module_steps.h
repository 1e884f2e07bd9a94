// What qx3 runs on the module between the activation and the deactivation
// for each command: the device operations of ORMEKDOS, with the EPROM type
// asked first so that an image is checked against the chip before anything
// is written; program checks the chip first and verifies only what the
// file gives.
#pragma once

#include "cli/arguments.h"
#include "device/op_result.h"

struct program;
struct qx3_state;

// A step works on the run it belongs to.
using module_step = op_result (*)(program& prog, qx3_state& qx3);

// The step of a command that talks to the module.
module_step step_of(command_kind command);

// --dry-run: the chip's type read and checked against --expect, the image
// against the chip; nothing more is sent.
op_result dry_run_step(program& prog, qx3_state& qx3);
