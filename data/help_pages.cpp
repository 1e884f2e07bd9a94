// Builds the help file from its source: each source line becomes a record
// of 80 characters padded with blanks plus CR LF, 23 records a page. A line
// holding only a form feed starts a new page; the last page is padded to
// full. A source line longer than 80 characters is refused.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t LINE_CHARS = 80;
constexpr std::size_t PAGE_LINES = 23;

void pad_page(std::vector<std::string>& lines) {
  while (lines.size() % PAGE_LINES != 0) lines.emplace_back();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: help_pages SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream source(argv[1], std::ios::binary);
  if (!source) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::vector<std::string> lines;
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "\f") {
      pad_page(lines);
      continue;
    }
    if (line.size() > LINE_CHARS) {
      std::cerr << argv[1] << ":" << number << ": line longer than " << LINE_CHARS << " characters\n";
      return 1;
    }
    lines.push_back(line);
  }
  pad_page(lines);

  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  for (std::string& record : lines) {
    record.resize(LINE_CHARS, ' ');
    output << record << "\r\n";
  }
  output.close();
  if (!output) {
    std::cerr << argv[2] << ": cannot be written\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
