// The simulated module wired in-process to a UART. Bytes from the PC reach
// the module once their 10 bits have crossed the line; the module's bytes
// become receivable at their time. Every arrival is an event of the
// platform scheduler, so a wait on the virtual clock jumps straight to the
// next byte.
#include "simulator/sim_line.h"

#include <algorithm>

#include "platform/scheduler.h"
#include "simulator/module.h"

namespace sim {

namespace {

class sim_line final : public platform::serial_line {
 public:
  explicit sim_line(std::unique_ptr<module> m) : module_(std::move(m)) {}

  void send(std::uint8_t byte) override {
    platform::micros at = std::max(platform::now_us(), tx_free_) + module_->byte_time();
    tx_free_ = at;
    std::weak_ptr<bool> alive = alive_;
    platform::schedule_at(at, [this, alive, byte, at] {
      if (alive.expired()) return;
      module_->receive(byte, at);
      arm_wake();
    });
  }

  void set_format(std::uint32_t baud, std::uint8_t) override { module_->set_baud(baud); }
  void set_modem_lines(bool, bool) override {}
  bool cts() const override { return true; }

  std::optional<std::uint8_t> receive() override {
    const auto& out = module_->output();
    if (out.empty() || out.front().time > platform::now_us()) return std::nullopt;
    std::uint8_t byte = module_->take_output().byte;
    arm_wake();
    return byte;
  }

  module* get() { return module_.get(); }

 private:
  // One event at the time of the next output byte, so that waits wake for it.
  void arm_wake() {
    const auto& out = module_->output();
    if (out.empty()) return;
    platform::micros t = out.front().time;
    if (wake_pending_ && t <= wake_at_) return;
    wake_pending_ = true;
    wake_at_ = t;
    std::weak_ptr<bool> alive = alive_;
    platform::schedule_at(t, [this, alive, t] {
      if (alive.expired() || t != wake_at_) return;
      wake_pending_ = false;
    });
  }

  std::unique_ptr<module> module_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  platform::micros tx_free_ = 0;
  bool wake_pending_ = false;
  platform::micros wake_at_ = 0;
};

}  // namespace

std::unique_ptr<platform::serial_line> make_line(std::string_view options_text,
                                                 std::string& error) {
  auto opts = parse_options(options_text, error);
  if (!opts) return nullptr;
  auto m = module::create(*opts, error);
  if (!m) return nullptr;
  return std::make_unique<sim_line>(std::move(m));
}

module* module_of(platform::serial_line* line) {
  auto* sim = dynamic_cast<sim_line*>(line);
  return sim ? sim->get() : nullptr;
}

}  // namespace sim
