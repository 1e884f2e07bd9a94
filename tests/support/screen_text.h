// Shared test helper: text read back from the cell screen.
#pragma once

#include <string>

#include "platform/console.h"

namespace test_support {

// Columns first..last of row y, as the cells hold them.
inline std::string cells_text(int y, int first, int last) {
  return platform::screen_row(y).substr(first - 1, last - first + 1);
}

}  // namespace test_support
