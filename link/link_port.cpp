// The serial object through which the module is reached, and the one
// message a wrong or missing reply gives.
#include "link/link.h"

#include "link/op_sink.h"
#include "serial/serial.h"

serial* link_port = nullptr;

void comm_error() { report_error(REASON_COMMUNICATION, "Erreur de communication"); }
