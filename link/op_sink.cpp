// The reports go to the program's sink; with none set they show nothing.
#include "link/op_sink.h"

#include "program/program.h"

// The sink is looked up anew for each report, so a change of sink takes effect from the next one.
void report_title(op_step step, const char* text) {
  if (op_sink* sink = the_program().sink) sink->title(step, text);
}

void report_progress(std::int32_t done, std::int32_t total, std::int32_t step) {
  if (op_sink* sink = the_program().sink) sink->progress(done, total, step);
}

void report_status(op_reason reason, const char* text) {
  if (op_sink* sink = the_program().sink) sink->status(reason, text);
}

void report_error(op_reason reason, const char* text) {
  if (op_sink* sink = the_program().sink) sink->error(reason, text);
}

// The sink gets a reference, and link_expect_ok passes a temporary: a sink that needs the fault
// later must copy it.
void report_fault(const link_fault& fault) {
  if (op_sink* sink = the_program().sink) sink->fault(fault);
}
