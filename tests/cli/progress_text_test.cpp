// The progress line's figures.
#include <gtest/gtest.h>

#include "cli/progress_text.h"

namespace {

// Compares whole progress lines with fixed text, first at full width and then for narrower
// terminals. The bar and the percentage round down: 1024 of 8192 fills 3 of 30 cells and shows
// 12%. The time left scales the elapsed time: 8.5 s for a quarter leaves 25.5 s, shown as 0:26.
TEST(progress_text, bytes_percent_and_time_left) {
  struct row {
    std::size_t done, total;
    double elapsed;
    const char* line;
  } rows[] = {
      {0, 32768, 0.0, "[..............................]   0%       0/32768 bytes  --:-- left"},
      {8192, 32768, 8.5, "[#######.......................]  25%    8192/32768 bytes   0:26 left"},
      {4392, 4392, 4.0, "[##############################] 100%    4392/4392 bytes   0:00 left"},
      {1024, 8192, 100.0, "[###...........................]  12%    1024/8192 bytes  11:40 left"},
  };
  for (const row& r : rows) EXPECT_EQ(progress_line(r.done, r.total, r.elapsed), r.line);
}

TEST(progress_text, the_line_fits_a_terminal_of_80_columns) {
  EXPECT_LT(progress_line(32767, 32768, 1e6).size(), 80u);
}

TEST(progress_text, the_line_keeps_below_the_terminal_width) {
  struct row {
    std::size_t columns;
    const char* line;
  } rows[] = {
      {60, "[#####...............]  25%    8192/32768 bytes   0:26 left"},
      {45, "[#....]  25%    8192/32768 bytes   0:26 left"},
      {44, " 25%    8192/32768 bytes   0:26 left"},
      {20, " 25%    8192/32768 "},
      {1, ""},
  };
  // The text after the bar takes 37 columns, so 60 leaves room for 20 cells and 45 for 5. Below
  // that the bar goes, and then the text is cut to columns - 1.
  for (const row& r : rows) {
    const std::string line = progress_line(8192, 32768, 8.5, r.columns);
    EXPECT_EQ(line, r.line) << r.columns << " columns";
    EXPECT_LT(line.size(), r.columns) << r.columns << " columns";
  }
}

}  // namespace
