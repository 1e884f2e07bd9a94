// Image files as tools make them and as they go wrong: the format by the
// name's extension or --format, the content checked against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/image_files.h"
#include "tests/cli/qx3_fixture.h"
#include "tests/support/file_contents.h"

namespace {

using cli_test::at;
using test_support::read_file;
using test_support::scratch_folder;
using test_support::write_file;

// Checks how image files become bytes at addresses, with files that srec_cat and objcopy make from
// a known 300-byte pattern and with records written out by hand. made_by stores the pattern, runs
// a tool and returns what it wrote; the tests save such content under a chosen name, call
// read_image_input and compare the bytes or the whole refusal. Success is std::nullopt, so a
// refusal compares as plain text. The last test needs no file: it fills an image_data through put
// to try the chip's size limits. The pattern repeats after 256 bytes, so data shifted by a 16-byte
// record would show.
std::string some_bytes(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return bytes;
}

// What a tool writes for the bytes of in.bin: the command line after the
// program's name, with IN and OUT in place of the files.
std::string made_by(const scratch_folder& dir, const std::string& tool, std::string arguments) {
  write_file(at(dir, "in.bin"), some_bytes(300));
  for (const auto& [word, file] : {std::pair{"IN", "in.bin"}, std::pair{"OUT", "made"}}) {
    // Both words must occur in the arguments: without one, find gives npos and replace throws
    // std::out_of_range. The search is case-sensitive, so -Output_Block_Size is not taken for OUT.
    // The quotes keep a path with spaces one word for the shell.
    const std::size_t where = arguments.find(word);
    arguments.replace(where, std::string(word).size(), "'" + at(dir, file) + "'");
  }
  const std::string command = tool + " " + arguments;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  // Calls with the same folder overwrite the same file, so the content is handed back as a string.
  // Braced rows are evaluated in order, which lets several calls stand in one table.
  return read_file(at(dir, "made"));
}

std::string bytes_of(const image_data& image) { return std::string(image.bytes.begin(), image.bytes.end()); }

TEST(image_inputs, files_made_by_srec_cat_and_objcopy_are_read_by_their_extension) {
  scratch_folder dir{"qx3-test-"};
  const std::string srec_cat = SREC_CAT_PATH, objcopy = OBJCOPY_PATH;
  const std::string bom = "\xEF\xBB\xBF";
  struct row {
    const char* name;
    std::string content;
    std::size_t at;  // where the 300 bytes land
  } rows[] = {
      // srec_cat's S-records end with an S5 count and no end record.
      {"default.srec", made_by(dir, srec_cat, "IN -binary -offset 0x100 -o OUT"), 0x100},
      {"wide.s37", made_by(dir, srec_cat, "IN -binary -o OUT -address-length=4 -Output_Block_Size 8"), 0},
      {"intel.hex", made_by(dir, srec_cat, "IN -binary -offset 0x2000 -o OUT -intel"), 0x2000},
      {"long.ihx", made_by(dir, srec_cat, "IN -binary -o OUT -intel -Output_Block_Size 255"), 0},
      {"objcopy.mcs", made_by(dir, objcopy, "-I binary -O ihex --change-addresses 0x40 IN OUT"), 0x40},
      {"objcopy.mot", made_by(dir, objcopy, "-I binary -O srec --srec-forceS3 IN OUT"), 0},
      {"bom.hex", bom + made_by(dir, objcopy, "-I binary -O ihex IN OUT"), 0},
      {"bom.S19", bom + made_by(dir, srec_cat, "IN -binary -o OUT"), 0},
      {"plain.rom", some_bytes(300), 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    write_file(at(dir, r.name), r.content);
    image_data image;
    ASSERT_EQ(read_image_input(at(dir, r.name), std::nullopt, image), std::nullopt);
    // The image begins at address 0 and the gap below the data reads as 0xFF: with at = 0x100 the
    // expected string is 256 fill bytes and then the 300, 556 in all.
    EXPECT_EQ(bytes_of(image), std::string(r.at, '\xFF') + some_bytes(300));
    // Fill is not counted as given: even at 0x2000, where the image is 8492 bytes long, the count
    // stays 300.
    EXPECT_EQ(image.given_below(32768), 300u);
    // The first address after the data must not be given, so padding or a record taken as too long
    // would be noticed.
    EXPECT_FALSE(image.given(r.at + 300));
  }
}

TEST(image_inputs, files_that_are_not_what_their_name_says_are_refused_with_their_line) {
  scratch_folder dir{"qx3-test-"};
  const std::string objcopy = OBJCOPY_PATH;
  const std::string hex = made_by(dir, objcopy, "-I binary -O ihex IN OUT");
  const std::string srec = made_by(dir, SREC_CAT_PATH, "IN -binary -o OUT");
  const std::string elf = made_by(dir, objcopy, "-I binary -O elf64-x86-64 IN OUT");
  const std::size_t second_line = hex.find('\n') + 1;
  // Tools decide how many records they write, so the expected line number is counted: text with n
  // newlines puts whatever is appended on line n + 1. In the ended.s19 row the short "S9\n" merely
  // adds one newline, which moves the expected line to the second end record.
  const auto after_last_line = [](const std::string& text) {
    return ":" + std::to_string(std::count(text.begin(), text.end(), '\n') + 1);
  };
  struct row {
    const char* name;
    std::string content;
    // Empty means the format comes from the name's extension; a value overrides it, as for
    // "hex.bin as srec", where HEX content is then refused as S-records.
    std::optional<image_format> forced;
    std::string refusal;  // after "PATH"
  } rows[] = {
      {"comment.hex", hex.substr(0, second_line) + "; a comment\n" + hex.substr(second_line), {},
       ":2: not an Intel HEX record (no ':')"},
      {"stray.hex", hex + "\x01", {}, after_last_line(hex) + ": text after the end-of-file record"},
      {"stray.s19", srec + "x\n", {}, after_last_line(srec) + ": not an S-record (no S and type digit)"},
      {"ended.s19", srec + "S9030000FC\nS9030000FC\n", {}, after_last_line(srec + "S9\n") + ": text after the end record"},
      {"elf.hex", elf, {}, ":1: not an Intel HEX record (no ':')"},
      {"elf.bin", elf, {}, ": an ELF object file, not a raw image (objcopy -O binary makes one; --format bin takes "
                           "its bytes as they are)"},
      {"srec.hex", srec, {}, ":1: not an Intel HEX record (no ':')"},
      {"hex.bin as srec", hex, image_format::SREC, ":1: not an S-record (no S and type digit)"},
      {"firmware", hex, {}, ": the name's extension tells no format (the content looks like Intel HEX); give "
                            "--format hex|srec|bin"},
      {"firmware.o", elf, {}, ": the name's extension tells no format (the content looks like raw binary); give "
                              "--format hex|srec|bin"},
      {"fuses.jed", "\x02QF15552*\n\x03" "0000", {}, ": a JEDEC file, not an EPROM image (qx3 mach program takes it)"},
      {"empty.bin", "", {}, ": no data bytes"},
      // No data and no end record: nothing was given, not a file cut short.
      {"empty.hex", "", {}, ": no data bytes"},
      {"blank-lines.s19", "\r\n\n", {}, ": no data bytes"},
      {"address-only.hex", ":020000040001F9\n", {}, ": no data bytes"},
      {"empty forced srec", "", image_format::SREC, ": no data bytes"},
      {"end-only.hex", ":00000001FF\n", {}, ": no data bytes"},
      {"header-only.srec", "S00600004844521B\nS9030000FC\n", {}, ": no data bytes"},
      {"contradicting.hex", ":0200000011AA43\n:0100000011EE\n:0100010022DC\n:00000001FF\n", {},
       ":3: address 0x0001 given 0x22 here and 0xAA at line 1"},
      {"contradicting.srec", "S1050010AABB85\nS1040011CC1E\nS5030002FA\n", {},
       ":2: address 0x0011 given 0xCC here and 0xBB at line 1"},
      // A count that covers only part of the data ends nothing.
      {"count-then-data.srec", "S1040010AA41\nS5030001FB\nS1040011BB2F\n", {},
       ": no end record S7, S8 or S9 and no record count after the last data (the file may be cut short)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = at(dir, r.name);
    write_file(path, r.content);
    image_data image;
    // The whole message is compared, path included, so a change of wording in the reader has to be
    // made here too. EXPECT rather than ASSERT lets the remaining rows run after a failure.
    EXPECT_EQ(read_image_input(path, r.forced, image), path + r.refusal);
  }
}

TEST(image_inputs, forced_formats_and_repeated_bytes_are_taken) {
  scratch_folder dir{"qx3-test-"};
  const std::string objcopy = OBJCOPY_PATH;
  const std::string elf = made_by(dir, objcopy, "-I binary -O elf64-x86-64 IN OUT");
  struct row {
    const char* name;
    std::string content;
    std::optional<image_format> forced;
    // The ELF row expects at most the first 32768 bytes; substr gives the whole file when it is
    // shorter.
    std::string bytes;
  } rows[] = {
      {"firmware", ":0100000041BE\n:00000001FF\n", image_format::INTEL_HEX, "A"},
      {"firmware.txt", "S104000042B9\nS9030000FC\n", image_format::SREC, "B"},
      {"object.bin", elf, image_format::RAW, elf.substr(0, 32768)},
      // The same byte given twice is no contradiction.
      {"twice.hex", ":0100000041BE\n:0100000041BE\n:00000001FF\n", {}, "A"},
  };
  // These names have no extension, an unknown one or one that would lead to a refusal, so the
  // first three rows pass because of the forced format alone.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    write_file(at(dir, r.name), r.content);
    image_data image;
    ASSERT_EQ(read_image_input(at(dir, r.name), r.forced, image), std::nullopt);
    EXPECT_EQ(bytes_of(image), r.bytes);
  }
}

TEST(image_inputs, fill_past_the_chip_is_left_out_and_data_past_it_refused) {
  std::string bytes(32768, '\xFF');
  bytes.replace(0, 300, some_bytes(300));
  image_data image;
  // Every one of the 32768 addresses is given explicitly, fill included, as in a raw dump of a
  // larger chip. What decides below is therefore the value 0xFF, not whether a byte was given.
  for (std::size_t i = 0; i < bytes.size(); ++i) image.put(i, static_cast<std::uint8_t>(bytes[i]), 1);
  EXPECT_EQ(image_fits(image, 8192, "2764"), std::nullopt);
  // 32768 - 8192 = 24576 bytes lie past the chip, and the pattern ends at 300, well below it. With
  // a chip of 32768 nothing lies past, so there is no note.
  EXPECT_EQ(fill_past_chip(image, 8192), "the file's 24576 bytes past the chip are all 0xFF and were left out");
  EXPECT_EQ(fill_past_chip(image, 32768), std::nullopt);
  // One byte other than 0xFF is enough for a refusal, even with a gap between it and the rest of
  // the data.
  image.put(0x9000, 0xFE, 1);
  EXPECT_EQ(image_fits(image, 16384, "27128"), "data up to address 0x9000, beyond the 16384 bytes of a 27128");
  // end is one past the highest address put: 0x9000 + 1.
  EXPECT_EQ(image.end, 0x9001u);
}

}  // namespace
