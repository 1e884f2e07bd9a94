// Where an installed program finds its data files (the help file, the demo
// files): share/ormek beside the bin/ folder the program was started from.
#pragma once

#include <string>

namespace platform {

// The host path of the installed data file name; empty when the program's
// own path is unknown.
std::string installed_data_file(const std::string& name);

}  // namespace platform
