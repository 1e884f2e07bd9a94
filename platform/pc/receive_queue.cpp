// Pacing and bounding what a host line has read.
#include "platform/pc/receive_queue.h"

#include <algorithm>

#include "platform/byte_path.h"

namespace platform {

void receive_queue::set_baud(std::uint32_t baud) {
  if (baud == 0) return;
  // One second of line time, 10 bits a byte.
  capacity_ = std::max<std::size_t>(1, baud / 10);
  step_ = byte_time_us(baud);
  // The whole byte times of a nap, short of the half after its last byte.
  const micros half = step_ / 2;
  nap_steps_ = STREAM_NAP_US > half ? (STREAM_NAP_US - half) / step_ * step_ : 0;
}

BYTE_PATH void receive_queue::add_burst(std::span<const std::uint8_t> bytes, micros t) {
  // A burst follows the bytes still to come by a byte time. One read after
  // the last byte's time may follow it by only half: the host stamps what
  // it reads late by its wake-up latency, which differs from read to read,
  // and a peer paced at the line rate must not be held back (and wake the
  // program twice) for every byte read late.
  micros next = t;
  if (any_queued_) next = std::max(t, last_time_ + (last_time_ <= t ? step_ / 2 : step_));
  queue_from(bytes, next);
  // The service that follows every read takes a byte already due (an echo):
  // only a later one needs a wake-up.
  if (!empty() && queue_[head_].time > t) arm();
}

BYTE_PATH void receive_queue::add_late_burst(std::span<const std::uint8_t> bytes, micros since) {
  queue_from(bytes, any_queued_ ? std::max(since, last_time_ + step_) : since);
  arm();
}

BYTE_PATH void receive_queue::defer_wakes_until(micros t) {
  wakes_from_ = t;
  arm();
}

BYTE_PATH micros receive_queue::nap_end(micros look) const {
  // The next byte follows the last one queued, or comes after the look
  // when the stream paused: the nap counts from the first byte of the
  // batch it waits for. Bytes queued ahead of the look (a burst the line
  // paces) are already in: the next batch may begin at once.
  const micros first = any_queued_ ? std::clamp(last_time_ + step_, look, look + step_) : look;
  // Half a byte time after the last byte of the batch is due, so that a
  // byte the host is handed a little late still makes it.
  return first + nap_steps_ + step_ / 2;
}

BYTE_PATH void receive_queue::queue_from(std::span<const std::uint8_t> bytes, micros next) {
  for (std::uint8_t byte : bytes) {
    if (size() >= capacity()) {
      // The queue is full, so it has a next byte to offer: the UART reports
      // the loss when it takes that one, within a byte time.
      queue_[head_].overrun = true;
      continue;
    }
    queue_.push_back({.byte = byte, .time = next});
    last_time_ = next;
    any_queued_ = true;
    next += step_;
  }
}

BYTE_PATH void receive_queue::arm() {
  if (empty()) return;
  const micros wake = batched_wake(queue_.begin() + static_cast<std::ptrdiff_t>(head_), queue_.end());
  alarm_.arm(queue_[head_].time, std::max(wake, wakes_from_));
}

BYTE_PATH std::optional<line_byte> receive_queue::take(micros now) {
  if (empty()) return std::nullopt;
  if (queue_[head_].time > now) {
    arm();
    return std::nullopt;
  }
  line_byte first = queue_[head_++];
  if (empty()) {
    queue_.clear();
    head_ = 0;
  } else if (head_ >= capacity()) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  // A next byte already due is taken in this same service: its wake-up is
  // its time, with no batch to look ahead for.
  if (!empty() && queue_[head_].time <= now)
    alarm_.arm(queue_[head_].time, queue_[head_].time);
  else
    arm();
  return first;
}

}  // namespace platform
