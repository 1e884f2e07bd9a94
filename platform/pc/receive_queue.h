// The bytes a host line has read and not yet handed to the UART, each with
// the time its stop bit would have been on a real wire: byte k of a burst
// read at time t comes at t plus k byte times, after the bytes before it.
// The queue holds about one second of line time; what a flooding peer sends
// beyond that is dropped and reported as an overrun, as a real UART
// overruns.
#pragma once

#include <cstdint>
#include <vector>
#include <optional>
#include <span>

#include "platform/clock.h"
#include "platform/scheduler.h"
#include "platform/serial_line.h"

namespace platform {

// A stream is read at most this long after the first byte that came
// since its last read.
constexpr micros STREAM_NAP_US = 8000;

class receive_queue {
 public:
  receive_queue() { set_baud(9600); }
  // The rate that paces the bytes and sets the bound.
  void set_baud(std::uint32_t baud);

  // A burst read from the host at time t.
  void add_burst(std::span<const std::uint8_t> bytes, micros t);
  // Bytes of a stream read late, after a nap: they came after the host last
  // looked at the line, at since, and each follows the one before it on
  // the line by a byte time.
  void add_late_burst(std::span<const std::uint8_t> bytes, micros since);

  // A waiting program need not wake for a byte before t: the line is read
  // then anyway, and each byte keeps its time. 0 wakes it for every byte.
  void defer_wakes_until(micros t);

  // When a line last read at `look` is read next while a stream comes:
  // within STREAM_NAP_US of the first byte of the next batch, once the last
  // byte due by then has come. Each look then finds a full batch, and no
  // byte waits longer than STREAM_NAP_US.
  micros nap_end(micros look) const;

  // The first byte whose time has come; arms a wake-up for the next one.
  std::optional<line_byte> take(micros now);

  std::size_t size() const { return queue_.size() - head_; }
  std::size_t capacity() const { return capacity_; }

 private:
  // A wake-up for the next byte.
  void arm();
  // The bytes queued from the time next on, a byte time apart.
  void queue_from(std::span<const std::uint8_t> bytes, micros next);

  bool empty() const { return head_ == queue_.size(); }

  // The bytes from head_ on wait; taken ones are dropped in one move once
  // they are as many as the queue holds, so that the storage, once grown,
  // is reused and the stream allocates nothing per byte.
  std::vector<line_byte> queue_;
  std::size_t head_ = 0;
  // Worked out when the rate changes, not for every byte: a division each.
  std::size_t capacity_ = 0;
  micros step_ = 0;
  micros nap_steps_ = 0;
  // When the last byte queued was on the wire; the next follows it.
  micros last_time_ = 0;
  micros wakes_from_ = 0;
  bool any_queued_ = false;
  wake_alarm alarm_;
};

}  // namespace platform
