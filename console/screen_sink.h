// What the operations on the module report, drawn with the screen kit on
// the status frame: the title on its border, the progress bar and the
// result on its message line, errors in the error frame.
#pragma once

#include "link/op_sink.h"

class screen_sink final : public op_sink {
 public:
  void title(op_step step, const char* text) override;
  void progress(std::int32_t done, std::int32_t total, std::int32_t step) override;
  void status(op_reason reason, const char* text) override;
  void error(op_reason reason, const char* text) override;
};
