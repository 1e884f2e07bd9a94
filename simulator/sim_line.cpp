// The simulated module wired in-process to a UART. A byte from the PC
// reaches the module with the time its frame has crossed the line; the
// module's bytes become receivable at their time, and a wake-up at the next
// one's time lets a wait on the virtual clock jump straight to it. The
// module's line is 9600 bit/s 8N1: a PC set otherwise exchanges bytes
// reframed as a receiver at the other setting would sample them.
#include "simulator/sim_line.h"

#include <algorithm>
#include <deque>

#include "platform/machine.h"
#include "platform/scheduler.h"
#include "simulator/line_framing.h"
#include "simulator/module.h"

namespace sim {

namespace {

class sim_line final : public platform::serial_line {
 public:
  explicit sim_line(std::unique_ptr<module> m) : module_(std::move(m)) {}
  ~sim_line() override { platform::cancel_event(release_); }
  sim_line(const sim_line&) = delete;
  sim_line& operator=(const sim_line&) = delete;

  // The module takes the byte at once, stamped with its arrival: it holds
  // no clock, and its replies carry their own times. The byte leaves at
  // the PC's own time, which leaves out the host's lateness in waking it.
  void send(std::uint8_t byte) override {
    platform::micros frame = module_->byte_time();
    if (module_->settings().pace == pace_mode::LINE) frame = frame_microseconds(pc_format_);
    platform::micros at = std::max(platform::pc_now_us(), tx_free_) + frame;
    tx_free_ = at;
    for (std::uint8_t taken : reframe(byte, pc_format_, MODULE_FORMAT)) module_->receive(taken, at);
    arm_wake();
  }

  void set_format(std::uint32_t baud, std::uint8_t line_control) override {
    pc_format_ = line_format{baud, line_control};
  }
  void set_modem_lines(bool, bool) override {}
  bool cts() const override { return true; }

  std::optional<platform::line_byte> receive() override {
    const platform::micros now = platform::now_us();
    while (pending_.empty() && !module_->output().empty() && module_->output().front().time <= now) {
      timed_byte sent = module_->take_output();
      for (std::uint8_t taken : reframe(sent.byte, MODULE_FORMAT, pc_format_))
        pending_.push_back({.byte = taken, .time = sent.time});
    }
    arm_wake();
    if (pending_.empty() || !pc_ready_) return std::nullopt;
    platform::line_byte first = pending_.front();
    pending_.pop_front();
    if (module_->settings().pace == pace_mode::FAST) wait_for_the_pc();
    return first;
  }

  module* get() { return module_.get(); }

 private:
  // At pace=fast the module sends as fast as the PC takes its bytes: the
  // next one comes at the next service, once the PC's program has run
  // since the interrupt that took this one, so that no stream, however
  // slow the PC, lands in one service and overruns its ring.
  void wait_for_the_pc() {
    if (pending_.empty() && module_->output().empty()) return;
    pc_ready_ = false;
    release_ = platform::schedule_at(platform::now_us(), [this] { pc_ready_ = true; });
  }

  void arm_wake() {
    const auto& out = module_->output();
    if (!out.empty()) wake_.arm(out.front().time, platform::batched_wake(out.begin(), out.end()));
  }

  std::unique_ptr<module> module_;
  line_format pc_format_ = MODULE_FORMAT;
  platform::micros tx_free_ = 0;
  // Module bytes as the PC's receiver took them, not yet handed over.
  std::deque<platform::line_byte> pending_;
  platform::wake_alarm wake_;
  bool pc_ready_ = true;
  platform::event_id release_ = 0;
};

}  // namespace

std::optional<std::string> make_line(std::string_view options_text, std::unique_ptr<platform::serial_line>& line) {
  options opts;
  if (auto refused = parse_options(options_text, opts)) return refused;
  std::unique_ptr<module> m;
  if (auto refused = module::create(opts, m)) return refused;
  line = std::make_unique<sim_line>(std::move(m));
  return std::nullopt;
}

module* module_of(platform::serial_line* line) {
  auto* sim = dynamic_cast<sim_line*>(line);
  return sim ? sim->get() : nullptr;
}

}  // namespace sim
