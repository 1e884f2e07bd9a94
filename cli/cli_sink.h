// What the device operations report, as qx3 shows it: titles and progress
// on the progress bar, in qx3's words; the reasons of the end texts and
// errors, the first wrong reply and where the transfers were, kept for the
// result. An error never waits for a key.
#pragma once

#include "link/op_sink.h"

struct qx3_state;

class cli_sink final : public op_sink {
 public:
  explicit cli_sink(qx3_state& qx3) : qx3_(qx3) {}
  void title(op_step step, const char* text) override;
  void progress(std::int32_t done, std::int32_t total, std::int32_t step) override;
  void status(op_reason reason, const char* text) override;
  void error(op_reason reason, const char* text) override;
  void fault(const link_fault& fault) override;

 private:
  qx3_state& qx3_;
};
