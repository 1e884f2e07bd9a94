// The sink in use, and the quiet one in place until a program sets its own.
#include "link/op_sink.h"

namespace {

class quiet_sink final : public op_sink {
 public:
  void title(const char*) override {}
  void progress(std::int32_t, std::int32_t, std::int32_t) override {}
  void status(op_reason, const char*) override {}
  void error(op_reason, const char*) override {}
};

quiet_sink quiet;
op_sink* sink = &quiet;

}  // namespace

void set_op_sink(op_sink* s) { sink = s ? s : &quiet; }

void report_title(const char* text) { sink->title(text); }
void report_progress(std::int32_t done, std::int32_t total, std::int32_t step) { sink->progress(done, total, step); }
void report_status(op_reason reason, const char* text) { sink->status(reason, text); }
void report_error(op_reason reason, const char* text) { sink->error(reason, text); }
