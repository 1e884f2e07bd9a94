// What the link knows of the module: its version code and the EPROM type
// it reported last, and the fixed configuration texts.
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"
#include "serial/serial.h"

std::int32_t module_version_code = 0;
std::int16_t eprom_type = 0;

const char* const CONFIG_TEXTS[CONFIG_TEXT_COUNT] = {
    "FH0",  "Fl0", "Ahr0", "Ahw0", "Ae1",  "Fhk0", "Fe1",  "F 0",  "Fk1",  "Mhrl",
    "Mhwl", "Me1", "Xhr0", "Xhw0", "Yhr0", "Yhw0", "Ye1",  "Zhr0", "Zhw0", "Ze1",
};

void reset_module_state() {
  module_version_code = 0;
  eprom_type = 0;
  delete link_port;
  link_port = nullptr;
  set_op_sink(nullptr);
}
