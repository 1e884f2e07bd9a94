// The module's line on a pseudo-terminal. A pseudo-terminal hands a byte
// over at once where a 9600 bit/s line takes a frame time to carry it, so
// qx3sim paces the bytes itself, one frame each. The host then adds time of
// its own to every byte (its work queue carries the byte across, a timer
// wakes late, the reader is woken), which a wire does not: qx3sim takes a
// client's byte as having left that much before it woke on it, and writes
// its own bytes that much before their line time, so that they reach the
// client at the time a wire brings them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_line.h"
#include "simulator/line_framing.h"
#include "simulator/module.h"

namespace sim {

// What the host adds to a byte crossing a pseudo-terminal.
struct host_delays {
  platform::micros in = 0;    // from a client's write to qx3sim's wake on the byte
  platform::micros out = 0;   // from qx3sim's write to the client's wake on the byte
  platform::micros wake = 0;  // from the time a timed wait asks for to the wake
};

// The most either delay counts for: an eighth of the module's frame, so
// that a busy host or a disturbed measure never moves a byte far from its
// line time.
constexpr platform::micros DELAY_CAP_US = platform::byte_time_us(MODULE_FORMAT.baud) / 8;

// The mean of the samples, each counted up to DELAY_CAP_US, to the nearest
// microsecond; 0 when there are none. The mean, since what a client sees
// over many bytes is the average delay, and the host's delays have a long
// tail (the cap keeps one stall from counting for much).
platform::micros typical_delay(std::span<const platform::micros> samples);

// How late qx3sim's timed waits have ended, over the last few: the host's
// timer and qx3sim's own work from its wake to its write.
class lateness_record {
 public:
  void add(platform::micros late);
  // The typical of those kept, or otherwise while there is none.
  platform::micros typical(platform::micros otherwise) const;

 private:
  static constexpr std::size_t KEPT = 15;
  std::array<platform::micros, KEPT> last_{};
  std::size_t count_ = 0;
};

// The client's bytes as a line carries them: each one is taken a frame
// after the later of the moment it left the client and the end of the byte
// before it.
struct line_reader {
  platform::micros wire_free = 0;

  // Hands the count bytes read at now to the module; in_delay is the host's
  // part of the time since they left the client.
  void take(module& m, const std::uint8_t* bytes, std::size_t count, const line_format& client, platform::micros now,
            platform::micros in_delay);
};

// The module's bytes as they leave on the line: at their own time, and
// never faster than 9600 bit/s, since that is all a line carries (at
// pace=fast the module's bytes are a microsecond apart). Each is handed to
// the host out_delay before its line time.
struct line_writer {
  static constexpr std::size_t UNSENT_LIMIT = 4096;
  platform::micros wire_free = 0;
  std::vector<std::uint8_t> unsent;

  // When the module's next byte is to be written, if it has one.
  std::optional<platform::micros> next_time(const module& m, platform::micros out_delay) const;

  // Moves every byte whose time has come at now into unsent, as the
  // client's receiver takes it. A client that stops reading leaves the
  // module's bytes in the module's own bounded queue, not here.
  void take_due(module& m, const line_format& client, platform::micros now, platform::micros out_delay);
};

}  // namespace sim
