// A PC side for the simulated module in tests: sends bytes with their
// arrival times and collects what the module sends back.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "simulator/module.h"

namespace sim_test {

inline std::unique_ptr<sim::module> make_module(std::string_view option_text) {
  sim::options opts;
  if (auto refused = sim::parse_options(option_text, opts)) throw std::runtime_error(*refused);
  std::unique_ptr<sim::module> m;
  if (auto error = sim::module::create(opts, m)) throw std::runtime_error(*error);
  return m;
}

struct pc_side {
  explicit pc_side(std::string_view option_text = "") : m(make_module(option_text)) {}

  // Sends the bytes back to back: each arrives one byte time after the one
  // before (1 us apart at pace=fast, so arrivals stay in order).
  void send(std::string_view bytes) {
    for (char c : bytes) {
      t += m->byte_time() ? m->byte_time() : 1;
      m->receive(static_cast<std::uint8_t>(c), t);
    }
  }

  // Everything the module has queued, taken off.
  std::string take_all() {
    std::string text;
    while (!m->output().empty()) text += static_cast<char>(m->take_output().byte);
    return text;
  }

  std::unique_ptr<sim::module> m;
  platform::micros t = 0;
};

// Printable form of a byte string for failure messages.
inline std::string shown(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      text += hex;
    }
  }
  return text;
}

}  // namespace sim_test
