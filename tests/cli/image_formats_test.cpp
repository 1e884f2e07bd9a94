// The image formats against files made by binutils' objcopy, and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cli/image_files.h"
#include "cli/intel_hex.h"
#include "cli/srecord.h"
#include "tests/cli/qx3_fixture.h"
#include "tests/support/file_contents.h"

namespace {

using test_support::scratch_folder;
using cli_test::at;
using test_support::read_file;
using test_support::write_file;

// The same seed gives the same bytes on each run. They are kept in a string because the files are
// written and read as strings.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
  return bytes;
}

// The paths are quoted for the shell, but the options are not, as they hold several words. A
// failed ASSERT leaves only this function; the calling test goes on.
void objcopy(const std::string& options, const std::string& in, const std::string& out) {
  const std::string command = std::string(OBJCOPY_PATH) + " " + options + " '" + in + "' '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A binary made into the format by objcopy, with its addresses moved.
std::string made_by_objcopy(const scratch_folder& dir, const std::string& bytes, const std::string& format,
                            unsigned long offset = 0, const std::string& extra = "") {
  // Each call overwrites in.bin and out.txt. The result is returned as text, so earlier results
  // are not affected.
  write_file(at(dir, "in.bin"), bytes);
  objcopy("-I binary -O " + format + " --change-addresses " + std::to_string(offset) + " " + extra, at(dir, "in.bin"),
          at(dir, "out.txt"));
  return read_file(at(dir, "out.txt"));
}

// The image always starts at address 0, so data placed at 0x1000 has 4096 bytes of 0xFF before it.
std::string expected_image(const std::string& bytes, std::size_t at) {
  std::string image(at, '\xFF');
  return image + bytes;
}

// The file name objcopy's output format is read by.
std::string named_for(const std::string& format) { return format == "ihex" ? "image.hex" : "image.srec"; }

std::string image_text(const image_data& image) { return std::string(image.bytes.begin(), image.bytes.end()); }

// Objcopy writes the files, so the readers are checked against another program and not against
// this one's writers.
TEST(image_formats, files_made_by_objcopy_read_back_to_their_bytes) {
  scratch_folder dir{"qx3-test-"};
  const std::string bytes = random_bytes(300, 1);
  // The second row ends at 0x7E00 + 300 = 0x7F2C, still below the 32768 bytes of the largest chip.
  // The last forces S3 records, which carry 32-bit addresses even where shorter ones would do.
  struct row {
    const char* format;
    const char* extra;
    unsigned long offset;
    image_format detected;
  } rows[] = {
      {"ihex", "", 0, image_format::INTEL_HEX},
      {"ihex", "", 0x7E00, image_format::INTEL_HEX},
      {"srec", "", 0, image_format::SREC},
      {"srec", "--srec-forceS3", 0x1000, image_format::SREC},
  };
  for (const row& r : rows) {
    const std::string text = made_by_objcopy(dir, bytes, r.format, r.offset, r.extra);
    SCOPED_TRACE(std::string(r.format) + " " + r.extra + " at " + std::to_string(r.offset));
    // Detection sees only the text, without a file name.
    EXPECT_EQ(detect_image_format(text), r.detected);
    write_file(at(dir, named_for(r.format)), text);
    image_data image;
    // The first nullopt says that no format was given, the second that there was no error.
    EXPECT_EQ(read_image_input(at(dir, named_for(r.format)), std::nullopt, image), std::nullopt);
    EXPECT_EQ(image_text(image), expected_image(bytes, r.offset));
    // The end is one past the last data address.
    EXPECT_EQ(image.end, r.offset + bytes.size());
  }
}

// Reading such a file succeeds; the refusal comes from image_fits, which knows the chip's size.
TEST(image_formats, extended_addresses_beyond_the_chip_are_refused_with_its_size) {
  scratch_folder dir{"qx3-test-"};
  const std::string bytes = random_bytes(64, 2);
  struct row {
    const char* format;
    unsigned long offset;
    const char* record;  // the record objcopy used to reach the address
  } rows[] = {
      {"ihex", 0x10000, ":02000002"},   // extended segment address
      {"ihex", 0x100000, ":02000004"},  // extended linear address
      {"srec", 0x10000, "S2"},
      {"srec", 0x1000000, "S3"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.format) + " at " + std::to_string(r.offset));
    const std::string text = made_by_objcopy(dir, bytes, r.format, r.offset);
    // Makes sure that objcopy really used the record kind the row is meant for; otherwise the test
    // could pass without covering it.
    EXPECT_NE(text.find(r.record), std::string::npos);
    write_file(at(dir, named_for(r.format)), text);
    image_data image;
    ASSERT_EQ(read_image_input(at(dir, named_for(r.format)), std::nullopt, image), std::nullopt);
    EXPECT_EQ(image.end, r.offset + bytes.size());
    const auto refusal = image_fits(image, 32768, "27256");
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("32768 bytes of a 27256"), std::string::npos) << *refusal;
  }
}

TEST(image_formats, extended_records_inside_the_chip_place_data_at_base_plus_offset) {
  // Segment 0x0010 is base 0x100; linear 0x0000 is base 0; the offset of a
  // data record wraps within its 64 KiB.
  const std::string text =
      ":020000020010EC\n"
      ":020000001122CB\n"   // 0x0100: 11 22
      ":020000040000FA\n"
      ":02001000AABB89\n"   // 0x0010: AA BB
      ":00000001FF\n";
  scratch_folder dir{"qx3-test-"};
  write_file(at(dir, "x.hex"), text);
  objcopy("-I ihex -O binary", at(dir, "x.hex"), at(dir, "x.bin"));  // objcopy accepts every record
  image_data image;
  ASSERT_EQ(parse_intel_hex(text, image), std::nullopt);
  // The highest byte is at 0x101, so the end is 0x102, although the record read last lies lower,
  // at 0x0010.
  ASSERT_EQ(image.end, 0x102u);
  EXPECT_EQ(image.bytes[0x10], 0xAA);
  EXPECT_EQ(image.bytes[0x11], 0xBB);
  // No record gives this address, so it reads as blank.
  EXPECT_EQ(image.bytes[0x12], 0xFF);
  EXPECT_EQ(image.bytes[0x100], 0x11);
  EXPECT_EQ(image.bytes[0x101], 0x22);
}

TEST(image_formats, gaps_between_records_are_blank) {
  scratch_folder dir{"qx3-test-"};
  const std::string low = random_bytes(100, 3), high = random_bytes(50, 4);
  for (const char* format : {"ihex", "srec"}) {
    SCOPED_TRACE(format);
    std::string first = made_by_objcopy(dir, low, format, 0);
    const std::string second = made_by_objcopy(dir, high, format, 0x2000);
    // The first file without its end record, then the whole second one.
    first.erase(first.rfind(std::string(format) == "ihex" ? ":00000001FF" : "S9"));
    image_data image;
    const auto fault = std::string(format) == "ihex" ? parse_intel_hex(first + second, image)
                                                     : parse_srecord(first + second, image);
    ASSERT_EQ(fault, std::nullopt);
    // The low part has 100 bytes, so 0x2000 - 100 = 8092 bytes of fill bring the high part to its
    // address.
    std::string expected = low + std::string(0x2000 - low.size(), '\xFF') + high;
    EXPECT_EQ(image_text(image), expected);
  }
}

TEST(image_formats, bad_records_are_refused_with_their_line) {
  scratch_folder dir{"qx3-test-"};
  const std::string hex = made_by_objcopy(dir, random_bytes(100, 5), "ihex");
  const std::string srec = made_by_objcopy(dir, random_bytes(100, 5), "srec");
  // Returns the text with one line changed. The text is taken by value, so hex and srec remain
  // intact for the other rows, and change gets the offset at which the line starts.
  auto with_line = [](std::string text, int line, auto change) {
    std::size_t at = 0;
    for (int i = 1; i < line; ++i) at = text.find('\n', at) + 1;
    change(text, at);
    return text;
  };
  // In a HEX record the data starts at offset 9, after ':', count, address and type. In an S1
  // record it starts at 8, so offset 9 is the second digit of the first byte. The digit always
  // changes, while the checksum does not.
  auto flip_digit = [](std::string& text, std::size_t at) { text[at + 9] = text[at + 9] == '0' ? '1' : '0'; };
  struct row {
    const char* what;
    std::string text;
    bool hex;
    int line;
    const char* message;
  } rows[] = {
      {"hex data digit", with_line(hex, 3, flip_digit), true, 3, "bad checksum"},
      {"srec data digit", with_line(srec, 4, flip_digit), false, 4, "bad checksum"},
      {"hex letter", with_line(hex, 2, [](std::string& t, std::size_t at) { t[at + 5] = 'G'; }), true, 2,
       "bad hexadecimal digits"},
      {"hex count", with_line(hex, 1, [](std::string& t, std::size_t at) { t[at + 2] = '1'; }), true, 1,
       "does not match"},
      {"hex type 06", ":00000006FA\n", true, 1, "unknown record type 06"},
      {"srec S4", "S4030000FC\n", false, 1, "S4"},
      {"hex no colon", with_line(hex, 5, [](std::string& t, std::size_t at) { t[at] = ';'; }), true, 5,
       "no ':'"},
      {"hex cut short", hex.substr(0, hex.rfind(":00000001FF")), true, 0, "no end-of-file record"},
      {"srec cut short", srec.substr(0, srec.rfind("S9")), false, 0, "no end record"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    image_data image;
    const auto fault = r.hex ? parse_intel_hex(r.text, image) : parse_srecord(r.text, image);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->line, r.line);
    EXPECT_NE(fault->what.find(r.message), std::string::npos) << fault->what;
  }
  // A lost data line shows in the record count.
  std::string written = write_srecord(reinterpret_cast<const std::uint8_t*>(hex.data()), 64, 2);
  // The first line is a header, so the second is a data record. The 64 bytes make 4 records of 16;
  // with one taken out 3 are left, but the count record still says 4.
  const std::size_t second_line = written.find('\n') + 1;
  // Takes the newline out too, so that no blank line is left to be the fault instead.
  written.erase(second_line, written.find('\n', second_line) + 1 - second_line);
  image_data image;
  const auto fault = parse_srecord(written, image);
  ASSERT_TRUE(fault);
  EXPECT_NE(fault->what.find("record count 4, but 3"), std::string::npos) << fault->what;
}

// Each file takes two ways back, through objcopy and through the program's own reader, and both
// must give the same 32768 bytes.
TEST(image_formats, files_written_read_back_through_objcopy) {
  scratch_folder dir{"qx3-test-"};
  const std::string bytes = random_bytes(32768, 6);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (const char* name : {"chip.hex", "chip.s19", "chip.s28", "chip.s37", "chip.bin"}) {
    SCOPED_TRACE(name);
    write_file(at(dir, name), image_text(output_format(name, std::nullopt), name, data, bytes.size()));
    // Objcopy has to be told the input format. For the .bin file it merely copies, which shows
    // that the written file is the plain image.
    objcopy(std::string(name).ends_with(".hex") ? "-I ihex -O binary"
            : std::string(name).ends_with(".bin") ? "-I binary -O binary"
                                                  : "-I srec -O binary",
            at(dir, name), at(dir, "back.bin"));
    EXPECT_EQ(read_file(at(dir, "back.bin")), bytes);
    image_data image;
    EXPECT_EQ(read_image_input(at(dir, name), std::nullopt, image), std::nullopt);
    EXPECT_EQ(image_text(image), bytes);
  }
  // The record type follows the extension.
  EXPECT_EQ(read_file(at(dir, "chip.s28")).substr(read_file(at(dir, "chip.s28")).find('\n') + 1, 2), "S2");
  // The second line is looked at because the first is the header record, which is S0 whatever the
  // address size.
  EXPECT_EQ(read_file(at(dir, "chip.s37")).substr(read_file(at(dir, "chip.s37")).find('\n') + 1, 2), "S3");
}

TEST(image_formats, content_decides_the_input_format) {
  // The length 13 takes in the 0xFF after the newline, the one byte that makes that text a binary.
  // In the JEDEC row the literal is split after \x03, or the digits that follow would be read as
  // part of the escape. The last row shows that printable bytes alone do not make a file text.
  struct row {
    const char* what;
    std::string content;
    image_format format;
  } rows[] = {
      {"hex", ":00000001FF\r\n", image_format::INTEL_HEX},
      {"hex after blank lines", "\n  \n:00000001FF\n", image_format::INTEL_HEX},
      {"srec", "S9030000FC\n", image_format::SREC},
      {"binary that starts like hex", std::string(":00000001FF\n\xFF", 13), image_format::RAW},
      {"blank chip", std::string(8192, '\xFF'), image_format::RAW},
      {"empty", "", image_format::RAW},
      {"jedec", "\x02JEDEC file\nQF15552*\nL00000 0101*\n\x03" "0000", image_format::TEXT},
      {"jedec of the writer", "NOTE      BLOCK A*\r\n", image_format::TEXT},
      {"printable bytes", std::string(8192, 'U'), image_format::RAW},
  };
  for (const row& r : rows) EXPECT_EQ(detect_image_format(r.content), r.format) << r.what;
}

TEST(image_formats, raw_files_larger_than_the_chip_are_refused_with_its_size) {
  scratch_folder dir{"qx3-test-"};
  write_file(at(dir, "big.bin"), random_bytes(8193, 7));
  image_data image;
  // Reading does not know the chip, so a raw file of any of these sizes is accepted here and
  // judged by image_fits.
  ASSERT_EQ(read_image_input(at(dir, "big.bin"), std::nullopt, image), std::nullopt);
  EXPECT_EQ(image.end, 8193u);
  const auto refusal = image_fits(image, 8192, "2764");
  ASSERT_TRUE(refusal);
  // The address named is that of the last byte: 8193 bytes end at 8192, which is 0x2000.
  EXPECT_EQ(*refusal, "data up to address 0x2000, beyond the 8192 bytes of a 2764");
  // The same image fits the next larger chip, so the refusal depends on the size passed in.
  EXPECT_EQ(image_fits(image, 16384, "27128"), std::nullopt);
  EXPECT_EQ(read_image_input(at(dir, "missing.bin"), std::nullopt, image),
            at(dir, "missing.bin") + ": cannot be opened (No such file or directory)");
}

}  // namespace
