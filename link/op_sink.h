// What the operations on the module show while they run: the title of an
// operation or of one of its steps, the progress of a transfer, the text it
// ends with, and error messages. ORMEKDOS draws them with its screen kit; a
// command-line program can print them. The link and the device operations
// report only through here, so neither knows how it is shown.
#pragma once

#include <cstdint>

#include "link/op_reason.h"

class op_sink {
 public:
  virtual ~op_sink() = default;
  // An operation or one of its steps begins under this title.
  virtual void title(const char* text) = 0;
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
};

// Each report goes to the program's sink, and nowhere while it has none.
void report_title(const char* text);
void report_progress(std::int32_t done, std::int32_t total, std::int32_t step);
void report_status(op_reason reason, const char* text);
void report_error(op_reason reason, const char* text);
