#include "device/run_operation.h"

#include "link/module.h"

op_result run_device_operation(const std::function<op_result()>& operation) {
  // The module gets its whole configuration again before every operation.
  configure_module();
  module_activate();
  const op_result r = operation();
  module_deactivate();
  return r;
}
