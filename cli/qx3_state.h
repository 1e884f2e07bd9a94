// Everything one run of qx3 knows, in one place: what was asked, where the
// module answered, what the device operations reported, and how it ended.
// Each run holds its own and hands it to the code that needs it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "boot/port_wiring.h"
#include "cli/arguments.h"
#include "cli/image_data.h"
#include "cli/output_file.h"
#include "cli/progress_display.h"
#include "cli/verify_report.h"
#include "link/link_fault.h"
#include "link/op_reason.h"
#include "link/op_step.h"

struct eprom_size;

// How a run ended: the exit code, the JSON result word and the one line
// for stderr (empty on success).
struct qx3_outcome {
  int exit_code = 0;
  const char* result = "ok";
  std::string message;
};

enum exit_code : int {
  EXIT_DONE = 0,
  EXIT_DEVICE_SAID_NO = 1,
  EXIT_USAGE = 2,
  EXIT_NO_MODULE = 3,
  EXIT_COMMUNICATION = 4,
};

// Where a run was in the module's transfers, for an error that names it.
struct transfer_place {
  std::optional<op_step> step;  // the step under way; none before the first
  std::int32_t done = 0;        // its bytes before the current block or row
  std::int32_t total = 0;       // its bytes; 0 while no transfer began
  std::int32_t unit = 0;        // the bytes of a block or a row
  bool stopped = false;         // an error was reported within it
};

struct qx3_state {
  arguments args;
  std::array<boot::port_wiring, 2> wired;
  int com = 0;                          // the port the module answered on
  std::optional<double> version;
  const eprom_size* chip = nullptr;     // the EPROM type the module reported
  image_data image;                     // program, verify: the file's image
  command_output output;                // read, mach read, convert: opened before the module is

  // Why the operations reported what they did.
  std::vector<op_reason> errors;  // every error, in order
  op_reason last_status = REASON_SUCCESS;
  // Whether an error of this reason was reported.
  bool reported_error(op_reason reason) const;
  bool read_protected = false;    // mach read: every fuse came as 0
  transfer_place place;           // where the run is now
  std::optional<link_fault> fault;  // the first wrong reply
  transfer_place fault_place;     // where it came

  // A refusal met inside the operation (an image too large for the chip).
  std::optional<std::string> refusal;
  std::optional<verify_report> report;
  // --patch: the bytes of the image that clearing bits cannot reach from
  // what the chip holds (found is the chip's byte).
  std::optional<verify_report> unreachable;
  // --expect named another chip than the command's: the chip's name.
  const char* wrong_chip = nullptr;
  // What the result line adds: the image's fill past the chip left out.
  std::optional<std::string> note;
  std::optional<std::uint16_t> checksum;
  std::size_t bytes = 0;  // the most bytes one step moved over the line
  double seconds = 0;
  progress_state progress;  // the bar on standard error
};

