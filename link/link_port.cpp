// The serial object through which the module is reached, and the one
// message a wrong or missing reply gives.
#include "link/link.h"

#include "link/op_sink.h"
#include "serial/serial.h"

void hold_link_port(serial* port) {
  the_program().link_port = held_serial(port, [](serial* s) { delete s; });
}

void comm_error() { report_error(REASON_COMMUNICATION, "Erreur de communication"); }
