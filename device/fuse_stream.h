// The fuse map on the wire: 61 rows of 72 bytes, row 0 first. The module
// sends each row from column 71 down to 0; the PC sends it from column 0 up.
#pragma once

#include <cstdint>
#include <functional>

enum fuse_stream_end : std::int16_t {
  STREAM_SUM_AGREES,   // all rows received, the module's sum agrees
  STREAM_SUM_DIFFERS,  // all rows received, the module's sum disagrees
  STREAM_STOPPED,      // the receiver refused a byte; the rest was dropped
};

// Takes one received byte for (row, column); false stops the stream: no
// further byte is taken or counted, and the rest of the rows, the sum and
// the acknowledgement are received and dropped, so that the next command
// finds a quiet line. The taker carries what it stores into or compares
// with.
using fuse_byte_taker = std::function<bool(int row, int column, std::uint8_t b)>;

// Receives the rows after "Zr", reporting the progress before each row,
// then the module's sum and acknowledgement.
fuse_stream_end receive_fuse_rows(const fuse_byte_taker& take);

// Sends the rows of fuse_map after "Zw", reporting the progress before
// each row; true when the module's sum of what it received agrees.
bool send_fuse_rows();
