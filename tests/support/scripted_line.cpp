// The scripted module line.
#include "tests/support/scripted_line.h"

#include <algorithm>
#include <memory>

#include "platform/scheduler.h"

namespace test_support {
namespace {

// Compares from the back; the size check comes first so that a tail longer than bytes never reads
// past their start.
bool ends_with(const std::vector<std::uint8_t>& bytes, const std::string& tail) {
  return bytes.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), bytes.rbegin(), [](char a, std::uint8_t b) {
           return static_cast<std::uint8_t>(a) == b;
         });
}

}  // namespace

void scripted_line::answer(std::string trigger, std::string reply, std::uint32_t delay_ms) {
  rules_.push_back({std::move(trigger), std::move(reply), delay_ms});
}

void scripted_line::arrive(const std::string& bytes, std::uint32_t delay_ms) {
  // The event holds its own copy of bytes but a bare pointer to this line, so the line must
  // outlive it.
  platform::schedule_at(platform::now_us() + std::uint64_t{delay_ms} * 1000, [this, bytes] { queue(bytes); });
}

int scripted_line::count(char c) const {
  return static_cast<int>(std::count(sent.begin(), sent.end(), static_cast<std::uint8_t>(c)));
}

// Standing replies match against sent, so a trigger half sent before this call no longer
// completes; since_answer_ keeps its progress.
void scripted_line::clear_sent() {
  sent.clear();
  sent_at.clear();
}

void scripted_line::send(std::uint8_t byte) {
  sent.push_back(byte);
  sent_at.push_back(platform::now_us());
  // Bytes sent in silence are recorded but never reach since_answer_, so they cannot help complete
  // a scripted trigger.
  if (silent) return;
  if (echo) incoming.push_back(byte ^ echo_xor);
  for (const auto& [trigger, reply] : replies)
    if (ends_with(sent, trigger)) queue(reply);
  since_answer_ += static_cast<char>(byte);
  // Only the front rule is tried; a later trigger sent early fires nothing.
  if (!rules_.empty() && since_answer_.ends_with(rules_.front().trigger)) {
    // Schedules before pop_front, which destroys the rule holding the reply.
    arrive(rules_.front().reply, rules_.front().delay_ms);
    rules_.pop_front();
    since_answer_.clear();
  }
}

std::optional<platform::line_byte> scripted_line::receive() {
  if (incoming.empty()) return std::nullopt;
  std::uint8_t byte = incoming.front();
  incoming.pop_front();
  return platform::line_byte{.byte = byte, .time = platform::now_us()};
}

void scripted_line::queue(const std::string& bytes) {
  for (char c : bytes) incoming.push_back(static_cast<std::uint8_t>(c));
}

scripted_line& wire_scripted_line(int com) {
  auto line = std::make_unique<scripted_line>();
  // Taken before the move, which leaves line null.
  scripted_line& wired = *line;
  platform::wire_port(com, std::move(line));
  return wired;
}

}  // namespace test_support
