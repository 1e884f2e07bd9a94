// The configuration texts the module is sent before every operation.
#include "link/module.h"

const char* const CONFIG_TEXTS[CONFIG_TEXT_COUNT] = {
    "FH0",  "Fl0", "Ahr0", "Ahw0", "Ae1",  "Fhk0", "Fe1",  "F 0",  "Fk1",  "Mhrl",
    "Mhwl", "Me1", "Xhr0", "Xhw0", "Yhr0", "Yhw0", "Ye1",  "Zhr0", "Zhw0", "Ze1",
};
