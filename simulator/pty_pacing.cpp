// Line pace on a pseudo-terminal, with the host's own delays taken out.
#include "simulator/pty_pacing.h"

#include <algorithm>

namespace sim {
namespace {

platform::micros earlier(platform::micros time, platform::micros by) { return time > by ? time - by : 0; }

}  // namespace

platform::micros typical_delay(std::span<const platform::micros> samples) {
  if (samples.empty()) return 0;
  platform::micros sum = 0;
  for (platform::micros s : samples) sum += std::min(s, DELAY_CAP_US);
  // Adding half the count first makes the division round to nearest: samples 3 and 4 give (7 + 1)
  // / 2 = 4.
  return (sum + samples.size() / 2) / samples.size();
}

// Once KEPT entries are in, each new one overwrites the oldest: the 16th goes to slot 0.
void lateness_record::add(platform::micros late) { last_[count_++ % KEPT] = late; }

platform::micros lateness_record::typical(platform::micros otherwise) const {
  if (count_ == 0) return otherwise;
  return typical_delay(std::span(last_.data(), std::min(count_, KEPT)));
}

void line_reader::take(module& m, const std::uint8_t* bytes, std::size_t count, const line_format& client,
                       platform::micros now, platform::micros in_delay) {
  // A baud of 0 gives no frame time, so the module's own format sets the pace.
  const line_format& framed = client.baud ? client : MODULE_FORMAT;
  const platform::micros frame = m.settings().pace == pace_mode::LINE ? frame_microseconds(framed) : m.byte_time();
  const platform::micros left = earlier(now, std::min(in_delay, DELAY_CAP_US));
  for (std::size_t i = 0; i < count; ++i) {
    // Bytes of one read share left, so wire_free spaces them: left 5000 on an idle line with a
    // 1000 us frame gives 6000, then 7000. It never decreases, as receive() requires.
    wire_free = std::max(left, wire_free) + frame;
    for (std::uint8_t seen : reframe(bytes[i], client, MODULE_FORMAT)) m.receive(seen, wire_free);
  }
}

std::optional<platform::micros> line_writer::next_time(const module& m, platform::micros out_delay) const {
  if (m.output().empty()) return std::nullopt;
  return earlier(std::max(m.output().front().time, wire_free), std::min(out_delay, DELAY_CAP_US));
}

void line_writer::take_due(module& m, const line_format& client, platform::micros now, platform::micros out_delay) {
  for (auto t = next_time(m, out_delay); t && *t <= now && unsent.size() < UNSENT_LIMIT; t = next_time(m, out_delay)) {
    // Must precede take_output(), which removes the byte whose time is read here. Counting from
    // line time, not now, keeps the lead and late wakes from accumulating.
    wire_free = std::max(m.output().front().time, wire_free) + platform::byte_time_us(MODULE_FORMAT.baud);
    for (std::uint8_t seen : reframe(m.take_output().byte, MODULE_FORMAT, client)) unsent.push_back(seen);
  }
}

}  // namespace sim
