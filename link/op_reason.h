// Why an operation's status or error text was shown, as code decides on it:
// the text is only for display and may be reworded.
#pragma once

#include <cstdint>

enum op_reason : std::uint8_t {
  REASON_SUCCESS = 0,      // the operation did what it was asked
  REASON_COMMUNICATION,    // a reply that was wrong or did not come, a sum that disagrees
  REASON_NOT_BLANK,        // the module's blank test found programmed bits
  REASON_ERASE_FAILED,     // the MACH is still not blank after every erase
  REASON_MISMATCH,         // the chip differs from the buffer
  REASON_COPY_MISMATCH,    // the module found the copy different from the source
  REASON_WRONG_BUFFER,     // the buffer does not hold what the operation needs
};
