// Which step of an operation a title opens, as code tells the steps apart:
// the title's text is only for display and may be reworded.
#pragma once

#include <cstdint>

enum op_step : std::uint8_t {
  STEP_READ_SOURCE,         // the source EPROM streamed into the buffer
  STEP_READ_DESTINATION,    // the destination EPROM streamed into the buffer
  STEP_BLANK_EPROM,         // the module's blank test of the destination
  STEP_PROGRAM_EPROM,       // the buffer written block by block
  STEP_VERIFY_EPROM,        // the destination read back block by block
  STEP_COPY_EPROM,          // the module copies source onto destination
  STEP_VERIFY_EPROM_COPY,   // the module compares the two sockets
  STEP_READ_MACH,           // the fuses streamed into the fuse map
  STEP_BLANK_MACH,          // the module's blank test of the MACH
  STEP_ERASE_MACH,          // the erase before a programming
  STEP_PROGRAM_MACH,        // the fuse map streamed to the module
  STEP_VERIFY_MACH,         // the fuses streamed back and compared
  STEP_COPY_MACH,           // the module programs the MACH from the source EPROM
  STEP_VERIFY_MACH_COPY,    // the module compares the MACH with the source EPROM
};
