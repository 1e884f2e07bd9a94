// What the operations on the module show while they run: the title of an
// operation or of one of its steps, the progress of a transfer, the text it
// ends with, and error messages. ORMEKDOS draws them with its screen kit; a
// command-line program can print them. The link and the device operations
// report only through here, so neither knows how it is shown.
#pragma once

#include <cstdint>

#include "link/link_fault.h"
#include "link/op_reason.h"
#include "link/op_step.h"

class op_sink {
 public:
  virtual ~op_sink() = default;
  // An operation or one of its steps begins under this title.
  virtual void title(op_step step, const char* text) = 0;
  // Before each block or row of a transfer: done of total bytes, moving in
  // steps of step bytes; done is 0 before the first step and total - step
  // before the last.
  virtual void progress(std::int32_t done, std::int32_t total, std::int32_t step) = 0;
  // The text an operation ends with, on success or on a device failure,
  // and why.
  virtual void status(op_reason reason, const char* text) = 0;
  // An error such as "Erreur de communication" and why it came; returns
  // once the user has seen it (ORMEKDOS waits for a key).
  virtual void error(op_reason reason, const char* text) = 0;
  // What a wrong reply held, just before its communication error; a sink
  // that shows only the error text has nothing to do with it.
  virtual void fault(const link_fault&) {}
};

// Each report goes to the program's sink, and nowhere while it has none.
void report_title(op_step step, const char* text);
void report_progress(std::int32_t done, std::int32_t total, std::int32_t step);
void report_status(op_reason reason, const char* text);
void report_error(op_reason reason, const char* text);
void report_fault(const link_fault& fault);
