// The serial object through which the module is reached, and the one
// message a wrong or missing reply gives.
#include "link/link.h"

#include "screen/screen_kit.h"
#include "serial/serial.h"

serial* link_port = nullptr;

void comm_error() { error_box("Erreur de communication"); }
