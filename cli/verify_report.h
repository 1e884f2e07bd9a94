// What a failed verification found, from the chip read back: how many of the
// bytes the file gives differ, the first ten of them, and which way their
// bits went.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/image_data.h"

constexpr std::size_t REPORT_FIRST_DIFFERENCES = 10;

struct byte_difference {
  std::uint32_t address;
  std::uint8_t found;
  std::uint8_t expected;
};

struct verify_report {
  std::size_t differing = 0;
  std::vector<byte_difference> first;  // at most REPORT_FIRST_DIFFERENCES
  std::size_t ones_where_zero = 0;     // bits found 1 where 0 was expected
  std::size_t zeros_where_one = 0;     // bits found 0 where 1 was expected
  // Every difference is a 0 that should be 1: programming only clears bits,
  // so the chip already held those zeros.
  bool probably_not_blank() const { return differing > 0 && ones_where_zero == 0; }
};

// The chip's first size bytes against the addresses the image gives.
verify_report compare_given(const std::uint8_t* found, const image_data& image, std::size_t size);

// The bytes the image gives that programming cannot reach from what the
// chip holds, as it can only clear bits: those where new & ~old != 0.
verify_report unreachable_bytes(const std::uint8_t* chip, const image_data& image, std::size_t size);

// The report as lines of text for a person.
std::string report_text(const verify_report& report);
// The same in one line, for the failure message.
std::string report_summary(const verify_report& report);
