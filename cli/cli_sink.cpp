#include "cli/cli_sink.h"

#include <algorithm>
#include <string>

#include "cli/progress_display.h"
#include "cli/qx3_state.h"
#include "cli/step_names.h"
#include "device/eprom_size.h"

namespace {

// The bytes a run moved is the most that one of its steps moved.
void count(qx3_state& qx3, std::int32_t bytes) {
  qx3.bytes = std::max(qx3.bytes, static_cast<std::size_t>(std::max(bytes, 0)));
}

}  // namespace

// A step that ends with the next title, no error reported, went to its end.
// An EPROM step's title names the chip, as ORMEKDOS's does.
void cli_sink::title(op_step step, const char*) {
  if (!qx3_.place.stopped) count(qx3_, qx3_.place.total);
  qx3_.place = transfer_place{step};
  const step_name& name = name_of(step);
  std::string title = name.title;
  if (!name.mach && qx3_.chip) title += std::string(" (") + qx3_.chip->name + ")";
  progress_title(qx3_.progress, title.c_str());
}

// Every block or row before this one has come through.
void cli_sink::progress(std::int32_t done, std::int32_t total, std::int32_t step) {
  qx3_.place.done = done;
  qx3_.place.total = total;
  qx3_.place.unit = step;
  count(qx3_, done);
  progress_update(qx3_.progress, done, total);
}

void cli_sink::status(op_reason reason, const char*) {
  progress_complete(qx3_.progress);
  qx3_.last_status = reason;
  if (reason == REASON_SUCCESS) count(qx3_, qx3_.place.total);
}

void cli_sink::error(op_reason reason, const char*) {
  progress_stop(qx3_.progress);
  qx3_.errors.push_back(reason);
  qx3_.place.stopped = true;
}

// A sum comes after its data: the current block or row came through.
void cli_sink::fault(const link_fault& fault) {
  if (fault.kind == FAULT_SUM) count(qx3_, qx3_.place.done + qx3_.place.unit);
  if (qx3_.fault) return;
  qx3_.fault = fault;
  qx3_.fault_place = qx3_.place;
}
