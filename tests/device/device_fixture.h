// The device operations against the simulated module on COM1, on the
// virtual clock: a tap on the line records both directions with their
// times, a sink keeps what the operations report and draws it on the
// screen, and a key-wait hook answers every error frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "buffer/prog_buffer.h"
#include "console/screen_sink.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/serial_line.h"
#include "screen/screen_kit.h"
#include "serial/serial.h"
#include "simulator/module.h"
#include "simulator/sim_line.h"
#include "tests/support/fresh_program.h"

namespace device_test {

using strings = std::vector<std::string>;

struct timed {
  std::uint8_t byte;
  std::uint32_t ms;
};

// The message line of the status frame, the frame's blanks trimmed.
inline std::string message_line() {
  std::string row = platform::screen_row(23).substr(1, BAR_WIDTH);
  const auto end = row.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : row.substr(0, end + 1);
}

struct progress_report {
  std::int32_t done, total, step;
  bool operator==(const progress_report&) const = default;
};

// The reason each status and error text of the operations stands for; an
// EPROM verification error ends in the address that differs.
inline op_reason reason_of(const std::string& text) {
  struct pairing {
    const char* text;
    op_reason reason;
  };
  static const pairing pairings[] = {
      {"EPROM SOURCE LUE", REASON_SUCCESS},
      {"EPROM DESTINATION LUE", REASON_SUCCESS},
      {"EPROM DESTINATION VERIFIEE", REASON_SUCCESS},
      {"EPROM SOURCE RECOPIEE SUR DESTINATION", REASON_SUCCESS},
      {"VERIFICATION RECOPIE EPROM OK", REASON_SUCCESS},
      {"REUSSITE TEST VIRGINITE EPROM DESTINATION", REASON_SUCCESS},
      {"REUSSITE TEST VIRGINITE MACH", REASON_SUCCESS},
      {"MACH EFFACE", REASON_SUCCESS},
      {"MACH LU", REASON_SUCCESS},
      {"MACH VERIFIE", REASON_SUCCESS},
      {"COPIE MACH VERIFIEE", REASON_SUCCESS},
      {"REUSSITE PROTECTION MACH", REASON_SUCCESS},
      {"Erreur de communication", REASON_COMMUNICATION},
      {"ECHEC TEST VIRGINITE EPROM DESTINATION", REASON_NOT_BLANK},
      {"ECHEC TEST VIRGINITE MACH", REASON_NOT_BLANK},
      {"ECHEC EFFACEMENT MACH", REASON_ERASE_FAILED},
      {"Erreur de v\xE9" "rification", REASON_MISMATCH},
      {"ECHEC VERIFICATION RECOPIE EPROM", REASON_COPY_MISMATCH},
      {"ECHEC VERIFICATION RECOPIE MACH", REASON_COPY_MISMATCH},
      {"LE BUFFER N EST PAS DE TYPE JEDEC", REASON_WRONG_BUFFER},
  };
  for (const pairing& p : pairings)
    if (text == p.text) return p.reason;
  const std::string eprom_mismatch = "Erreur v\xE9" "rification ";
  if (text.starts_with(eprom_mismatch) && text.size() == eprom_mismatch.size() + 4) return REASON_MISMATCH;
  ADD_FAILURE() << "no reason known for " << text;
  return REASON_SUCCESS;
}

// The step each title of the operations opens, from its text (the EPROM
// titles end with the chip's name).
inline op_step step_of_title(const std::string& text) {
  struct pairing {
    const char* start;
    op_step step;
  };
  static const pairing pairings[] = {
      {"PROGRESSION DE LA LECTURE EPROM SOURCE ", STEP_READ_SOURCE},
      {"PROGRESSION DE LA LECTURE EPROM DESTINATION ", STEP_READ_DESTINATION},
      {"PROGRESSION DU TEST DE VIRGINITE DE L'EPROM DESTINATION", STEP_BLANK_EPROM},
      {"PROGRESSION PROGRAMMATION EPROM DESTINATION ", STEP_PROGRAM_EPROM},
      {"PROGRESSION VERIFICATION EPROM DESTINATION ", STEP_VERIFY_EPROM},
      {"PROGRESSION RECOPIE EPROM SOURCE SUR EPROM DESTINATION ", STEP_COPY_EPROM},
      {"PROGRESSION DE LA VERIFICATION DE LA RECOPIE EPROM", STEP_VERIFY_EPROM_COPY},
      {"PROGRESSION LECTURE DU MACH", STEP_READ_MACH},
      {"PROGRESSION BLANK TEST DU MACH", STEP_BLANK_MACH},
      {"PROGRESSION DE L EFFACEMENT DU MACH", STEP_ERASE_MACH},
      {"PROGRESSION PROGRAMMATION DU MACH", STEP_PROGRAM_MACH},
      {"PROGRESSION DE LA VERIFICATION DU MACH", STEP_VERIFY_MACH},
      {"PROGRESSION DE LA RECOPIE MACH", STEP_COPY_MACH},
      {"PROGRESSION DE LA VERIFICATION DE LA RECOPIE MACH", STEP_VERIFY_MACH_COPY},
  };
  for (const pairing& p : pairings)
    if (text.starts_with(p.start)) return p.step;
  ADD_FAILURE() << "no step known for " << text;
  return STEP_READ_SOURCE;
}

// Keeps every report of the operations, checks that each carries the
// reason or the step its text stands for, and draws it as ORMEKDOS does.
class recording_sink : public op_sink {
 public:
  strings titles;
  std::vector<progress_report> steps;
  strings statuses;
  strings errors;

  void clear() {
    titles.clear();
    steps.clear();
    statuses.clear();
    errors.clear();
  }

  void title(op_step step, const char* text) override {
    EXPECT_EQ(int{step}, int{step_of_title(text)}) << "title " << text;
    titles.push_back(text);
    screen_.title(step, text);
  }
  void progress(std::int32_t done, std::int32_t total, std::int32_t step) override {
    steps.push_back({done, total, step});
    screen_.progress(done, total, step);
  }
  void status(op_reason reason, const char* text) override {
    EXPECT_EQ(int{reason}, int{reason_of(text)}) << "status " << text;
    statuses.push_back(text);
    screen_.status(reason, text);
  }
  void error(op_reason reason, const char* text) override {
    EXPECT_EQ(int{reason}, int{reason_of(text)}) << "error " << text;
    errors.push_back(text);
    screen_.error(reason, text);
  }

 private:
  screen_sink screen_;
};

// The reports of a transfer of total bytes in steps of step bytes.
inline std::vector<progress_report> progress_steps(std::int32_t total, std::int32_t step) {
  std::vector<progress_report> steps;
  for (std::int32_t done = 0; done < total; done += step) steps.push_back({done, total, step});
  return steps;
}

// Forwards to the simulator's line, recording what passes.
class tap_line : public platform::serial_line {
 public:
  explicit tap_line(std::unique_ptr<platform::serial_line> inner) : inner_(std::move(inner)) {}

  std::vector<timed> sent;
  std::vector<timed> received;
  // When set, the first 'G' or 'B' the module sends (on a 2764, the
  // verdict of its first test) reaches the PC as this byte instead.
  std::optional<std::uint8_t> first_verdict_as;
  void send(std::uint8_t byte) override {
    sent.push_back({byte, platform::millis()});
    inner_->send(byte);
  }
  void set_format(std::uint32_t baud, std::uint8_t line_control) override {
    inner_->set_format(baud, line_control);
  }
  void set_modem_lines(bool dtr, bool rts) override { inner_->set_modem_lines(dtr, rts); }
  bool cts() const override { return inner_->cts(); }
  std::optional<platform::line_byte> receive() override {
    std::optional<platform::line_byte> b = inner_->receive();
    if (b && first_verdict_as && (b->byte == 'G' || b->byte == 'B')) {
      b->byte = *first_verdict_as;
      first_verdict_as.reset();
    }
    if (b) received.push_back({b->byte, platform::millis()});
    return b;
  }

 private:
  std::unique_ptr<platform::serial_line> inner_;
};

class device_fixture : public ::testing::Test {
 protected:
  void SetUp() override { start("type=2764,pace=fast"); }
  void TearDown() override { stop(); }

  // A fresh machine with a module built from the option text.
  void start(const std::string& options) {
    stop();
    test_support::fresh_program();
    std::unique_ptr<platform::serial_line> line;
    auto error = sim::make_line(options, line);
    ASSERT_FALSE(error) << *error;
    sim = sim::module_of(line.get());
    ASSERT_TRUE(sim);
    auto owned = std::make_unique<tap_line>(std::move(line));
    tap = owned.get();
    platform::wire_port(1, std::move(owned));
    test_support::open_link_port();
    shown.clear();
    the_program().sink = &shown;
    platform::set_key_wait_hook([this] {
      // A run that shows error frames without end fails instead of hanging.
      if (errors.size() < 50) platform::script_keys(" ");
    });
  }

  void stop() {
    test_support::fresh_program();
    sim = nullptr;
    tap = nullptr;
  }

  const strings& log() { return sim->command_log(); }

  // Image bytes 0..n-1 as the source or destination chip holds them.
  static std::vector<std::uint8_t> image(int n) {
    return std::vector<std::uint8_t>(the_program().prog_buffer, the_program().prog_buffer + n);
  }

  sim::module* sim = nullptr;
  tap_line* tap = nullptr;
  recording_sink shown;
  strings& errors = shown.errors;  // the message of each error frame, in order
};

// "N" copies of text, for command logs.
inline strings repeat(const std::string& text, int n) { return strings(n, text); }

inline strings operator+(strings a, const strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A pattern with sums far beyond one byte and no two blocks alike.
inline std::vector<std::uint8_t> pattern(int n, int seed) {
  std::vector<std::uint8_t> bytes(n);
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + (i >> 8) * 13 + seed) & 0xFF);
  return bytes;
}

inline std::uint16_t sum16(const std::vector<std::uint8_t>& bytes) {
  std::uint16_t s = 0;
  for (std::uint8_t b : bytes) s = static_cast<std::uint16_t>(s + b);
  return s;
}

inline std::string hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", v & 0xFF);
  return text;
}

}  // namespace device_test
