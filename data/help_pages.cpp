// Builds the help file from its source: each source line becomes a record
// of 80 characters padded with blanks plus CR LF, 23 records a page. A line
// holding only a form feed starts a new page; the last page is padded to
// full. The last record has no line end: the file is then two bytes short
// of whole pages, so the viewer offers no empty page after the last one.
// A source line longer than 80 characters, or holding a byte that the
// screen shows as a control or frame glyph rather than as itself (the
// upper-case accented letters among them), is refused.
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

// Printable ASCII and the ISO-8859-1 bytes that the screen shows as such.
bool shown_as_itself(unsigned char c) {
  return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0xB0) || c >= 0xE0;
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
    for (std::size_t i = 0; i < line.size(); ++i)
      if (!shown_as_itself(static_cast<unsigned char>(line[i]))) {
        std::cerr << argv[1] << ":" << number << ":" << i + 1 << ": byte " << static_cast<int>(
                         static_cast<unsigned char>(line[i]))
                  << " is not shown as itself on the screen\n";
        return 1;
      }
    lines.push_back(line);
  }
  pad_page(lines);

  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].resize(LINE_CHARS, ' ');
    output << lines[i];
    if (i + 1 < lines.size()) output << "\r\n";
  }
  output.close();
  if (!output) {
    std::cerr << argv[2] << ": cannot be written\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
