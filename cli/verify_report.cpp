/*
 * Compares a chip's bytes with those an image gives and puts the result into words. Both
 * comparisons run the same loop and differ only in the test that picks the bytes to count. The
 * totals cover every byte picked, while the list of examples stops at its limit, so the summary is
 * built from the totals.
 */
#include "cli/verify_report.h"

#include <bit>
#include <cstdio>

namespace {

// Every given address for which differs(found, expected) holds.
template <typename differs>
verify_report compare_where(const std::uint8_t* found, const image_data& image, std::size_t size, differs test) {
  verify_report report;
  for (std::size_t i = 0; i < size; ++i) {
    if (!image.given(i)) continue;
    const std::uint8_t expected = image.bytes[i];
    if (!test(found[i], expected)) continue;
    ++report.differing;
    if (report.first.size() < REPORT_FIRST_DIFFERENCES)
      report.first.push_back({static_cast<std::uint32_t>(i), found[i], expected});
    // Found 0F where 3C was expected gives 0F & C3 = 03, two ones too many, and on the next line
    // F0 & 3C = 30, two zeros too many.
    report.ones_where_zero += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(found[i] & ~expected & 0xFF)));
    report.zeros_where_one += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(~found[i] & expected & 0xFF)));
  }
  return report;
}

}  // namespace

verify_report compare_given(const std::uint8_t* found, const image_data& image, std::size_t size) {
  return compare_where(found, image, size, [](std::uint8_t f, std::uint8_t e) { return f != e; });
}

verify_report unreachable_bytes(const std::uint8_t* chip, const image_data& image, std::size_t size) {
  // With F0 in the chip, 80 can be reached, but 81 leaves 81 & 0F = 01: bit 0 would have to rise
  // from 0 to 1, so the byte is counted.
  return compare_where(chip, image, size, [](std::uint8_t old, std::uint8_t want) { return (want & ~old) != 0; });
}

std::string report_summary(const verify_report& report) {
  char text[200];
  std::snprintf(text, sizeof text, "%zu byte%s differ%s; %zu bit%s 0 where 1 was expected, %zu bit%s 1 where 0 was expected",
                report.differing, report.differing == 1 ? "" : "s", report.differing == 1 ? "s" : "",
                report.zeros_where_one, report.zeros_where_one == 1 ? "" : "s", report.ones_where_zero,
                report.ones_where_zero == 1 ? "" : "s");
  std::string summary = text;
  if (report.probably_not_blank()) summary += "; the chip was probably not blank before programming";
  return summary;
}

std::string report_text(const verify_report& report) {
  std::string text = report_summary(report) + "\n";
  for (const byte_difference& d : report.first) {
    char line[64];
    std::snprintf(line, sizeof line, "  %04X: found %02X, expected %02X\n", d.address, d.found, d.expected);
    text += line;
  }
  // The dots appear only when differences were counted beyond those listed; exactly ten end
  // without them.
  if (report.differing > report.first.size()) text += "  ...\n";
  return text;
}
