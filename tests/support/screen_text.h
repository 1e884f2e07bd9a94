// Shared test helper: text read back from the cell screen.
#pragma once

#include <string>

#include "platform/console.h"

namespace test_support {

// Columns first..last of row y, as the cells hold them.
inline std::string cells_text(int y, int first, int last) {
  return platform::screen_row(y).substr(first - 1, last - first + 1);
}

// The text without its trailing blanks.
inline std::string trim_right(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

// Row y without its trailing blanks.
inline std::string row_text(int y) { return trim_right(platform::screen_row(y)); }

}  // namespace test_support
