// One device operation as the module expects it: the whole configuration,
// the activation, the operation, the deactivation.
#pragma once

#include <functional>

#include "device/op_result.h"

// A link_timeout leaves the module active, as it leaves the operation.
// The operation carries what it works on.
op_result run_device_operation(const std::function<op_result()>& operation);
