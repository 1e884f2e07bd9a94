// The result of every device operation.
#pragma once

#include <cstdint>

enum op_result : std::int16_t {
  OP_DONE = 0,
  OP_BAD_REPLY = 1,
  OP_DEVICE_FAILED = 2,
  OP_CHECKSUM_ERROR = 3,
  OP_WRONG_BUFFER = 4,
};
