/*
 * Drives the raw EPROM image commands as a user would and checks what they leave in the program
 * buffer and on disk. Tests put files into the fixture's directory, queue the file name and
 * further keys, and then call load_eprom_file or save_buffer, which take their input from that
 * queue. The queue must therefore be filled before the call. Results are read from the shared
 * program state, the status text, the bell count and the number of keys left over.
 */
#include "buffer/buffer_files.h"
#include "buffer_fixture.h"

#include <sys/stat.h>

#include <cstring>

namespace {
// The i / 251 term keeps the pattern from repeating every 256 bytes. Byte 0 equals the seed while
// byte 32768 is seed + 130, so data taken from the wrong page or wrapped round the buffer does not
// match.
std::string pattern_bytes(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed + i / 251) & 0xFF);
  return bytes;
}
// Adds modulo 65536. The cast to std::uint8_t matters where char is signed: 0xFF must add 255, not
// -1.
std::uint16_t sum_of(const std::string& bytes, std::size_t count) {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(bytes[i]));
  return sum;
}
}  // namespace

TEST_F(buffer_test, image_loads_use_at_most_32768_bytes) {
  const struct {
    const char* file;
    std::size_t size;
    bool read_only;
  } rows[] = {
      {"IMG100.BIN", 100, false},
      {"IMG40K.BIN", 40000, false},
      {"EMPTY.BIN", 0, false},
      {"RO.BIN", 5000, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    std::string bytes = pattern_bytes(row.size, 3);
    write_file(row.file, bytes);
    if (row.read_only) chmod(host(row.file).c_str(), 0444);
    // Zeros differ from the expected 0xFF, so the fill behind a short file must come from the load
    // itself.
    std::memset(the_program().prog_buffer, 0x00, sizeof the_program().prog_buffer);
    platform::script_keys(std::string("C:\\") + row.file + "\r");
    load_eprom_file();

    // A file of 40000 bytes fills the buffer with its first 32768 and the other 7232 are ignored;
    // one of 100 bytes leaves 0xFF from address 100 on.
    std::size_t loaded = std::min<std::size_t>(row.size, PROG_BUFFER_SIZE);
    for (std::size_t i = 0; i < PROG_BUFFER_SIZE; ++i) {
      std::uint8_t want = i < loaded ? static_cast<std::uint8_t>(bytes[i]) : 0xFF;
      ASSERT_EQ(the_program().prog_buffer[i], want) << "address " << i;
    }
    // The sum covers the bytes taken from the file, not the 0xFF fill: after EMPTY.BIN it is 0
    // although the buffer is full of 0xFF.
    EXPECT_EQ(the_program().buffer_checksum, sum_of(bytes, loaded));
    EXPECT_EQ(the_program().buffer_kind, BUFFER_EPROM);
    EXPECT_TRUE(status_shows("FICHIER EPROM CHARGE"));
  }
}

TEST_F(buffer_test, image_load_refusals_change_nothing) {
  std::filesystem::create_directory(dir / "SUB");
  // An empty name, a missing file, a directory and an unknown drive. POSIX lets a directory be
  // opened for reading, so a name that exists is not yet a loadable file.
  const char* names[] = {"", "C:\\MISSING.BIN", "C:\\SUB", "Q:\\NODRIVE.BIN"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::memset(the_program().prog_buffer, 0x5A, sizeof the_program().prog_buffer);
    the_program().buffer_checksum = 0x1234;
    the_program().buffer_kind = BUFFER_MACH;
    // The console is not reset between these rows, so the bell is compared with its count at the
    // start of the row.
    int bells = platform::bell_count();
    // Enter ends the name and the x answers the error box. Both must be gone afterwards, or the
    // next prompt would receive the leftover.
    platform::script_keys(std::string(name) + "\r" + "x");
    load_eprom_file();
    EXPECT_TRUE(status_shows("Fichier introuvable"));
    EXPECT_GT(platform::bell_count(), bells);
    EXPECT_EQ(platform::keys_waiting(), 0) << "the error box waits for a key";
    EXPECT_EQ(the_program().prog_buffer[0], 0x5A);
    EXPECT_EQ(the_program().prog_buffer[PROG_BUFFER_SIZE - 1], 0x5A);
    EXPECT_EQ(the_program().buffer_checksum, 0x1234);
    EXPECT_EQ(the_program().buffer_kind, BUFFER_MACH);
  }
}

TEST_F(buffer_test, save_over_a_longer_file_keeps_its_tail) {
  // Seeds 9 and 1 make old and new content differ by 8 at each offset, so the tail at 32768 cannot
  // be mistaken for image data.
  std::string old = pattern_bytes(65536, 9);
  write_file("BIG.BIN", old);
  std::string image = pattern_bytes(PROG_BUFFER_SIZE, 1);
  std::memcpy(the_program().prog_buffer, image.data(), image.size());
  the_program().buffer_kind = BUFFER_EPROM;
  // Deliberately not the sum of the image: a save that recalculated the checksum would change it.
  the_program().buffer_checksum = 0x4321;
  platform::script_keys("C:\\BIG.BIN\r");
  save_buffer();

  std::string saved = read_file("BIG.BIN");
  ASSERT_EQ(saved.size(), 65536u);
  EXPECT_TRUE(saved.substr(0, PROG_BUFFER_SIZE) == image) << "first 32768 bytes are the image";
  EXPECT_TRUE(saved.substr(PROG_BUFFER_SIZE) == old.substr(PROG_BUFFER_SIZE)) << "tail kept";
  EXPECT_TRUE(status_shows("BUFFER EPROM SAUVEGARDE"));
  EXPECT_EQ(the_program().buffer_checksum, 0x4321);
  EXPECT_EQ(the_program().buffer_kind, BUFFER_EPROM);
}

TEST_F(buffer_test, small_image_saves_as_32768_bytes_and_loads_back) {
  std::string bytes = pattern_bytes(8192, 5);
  write_file("SMALL.BIN", bytes);
  platform::script_keys("C:\\SMALL.BIN\r");
  load_eprom_file();
  platform::script_keys("C:\\COPY.BIN\r");
  save_buffer();
  std::string saved = read_file("COPY.BIN");
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(PROG_BUFFER_SIZE));
  EXPECT_TRUE(saved.substr(0, 8192) == bytes);
  // The load filled addresses 8192 to 32767 with 0xFF, and the save writes the whole buffer
  // whatever the size of the loaded file.
  EXPECT_EQ(saved.find_first_not_of('\xFF', 8192), std::string::npos) << "blank behind a 2764 image";

  platform::script_keys("C:\\COPY.BIN\r");
  load_eprom_file();
  // The 24576 fill bytes now count as file content. They add 24576 * 255, which is 0xA000 modulo
  // 65536, to the sum of the first load.
  EXPECT_EQ(the_program().buffer_checksum, sum_of(saved, PROG_BUFFER_SIZE)) << "the checksum now covers all 32768 bytes";
  EXPECT_EQ(std::memcmp(the_program().prog_buffer, saved.data(), PROG_BUFFER_SIZE), 0);
}

TEST_F(buffer_test, save_reports_success_only_for_a_written_file) {
  // A file inside a regular file cannot be created, whoever runs the test.
  write_file("PLAIN.TXT", "x");
  // The literal is split after \xE9 because the c that follows is a hex digit and would be read as
  // part of the escape.
  const struct {
    std::int16_t kind;
    const char* name;
    const char* text;
  } rows[] = {
      {BUFFER_EPROM, "C:\\OUT.BIN", "BUFFER EPROM SAUVEGARDE"},
      {BUFFER_EPROM, "C:\\PLAIN.TXT\\OUT.BIN", "Erreur d'\xE9" "criture du fichier"},
      {BUFFER_MACH, "C:\\OUT.JED", "BUFFER JEDEC SAUVEGARDE"},
      {BUFFER_MACH, "C:\\PLAIN.TXT\\OUT.JED", "Erreur d'\xE9" "criture du fichier"},
      {BUFFER_EMPTY, "(none)", "RIEN DANS LE BUFFER"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    platform::reset_console();
    the_program().buffer_kind = row.kind;
    // With an empty buffer no name is asked for, so the single key goes to the error box.
    platform::script_keys(row.kind == BUFFER_EMPTY ? std::string("x") : std::string(row.name) + "\r" + "x");
    save_buffer();
    bool failure = std::strstr(row.text, "SAUVEGARDE") == nullptr;
    EXPECT_TRUE(status_shows(row.text));
    EXPECT_FALSE(failure && status_shows("SAUVEGARDE"));
    EXPECT_EQ(platform::bell_count() > 0, failure);
    // A failure consumes the x in its error box; a success returns without waiting and leaves it
    // queued.
    EXPECT_EQ(platform::keys_waiting(), failure ? 0 : 1);
    // Drops the x a success left behind, which would otherwise become the first letter of the next
    // row's file name.
    platform::reset_keyboard();
  }
  EXPECT_EQ(read_file("OUT.BIN").size(), static_cast<std::size_t>(PROG_BUFFER_SIZE));
  EXPECT_EQ(read_file("PLAIN.TXT"), "x");
}

TEST_F(buffer_test, save_with_empty_name_writes_nothing) {
  const std::int16_t kinds[] = {BUFFER_EPROM, BUFFER_MACH};
  for (std::int16_t kind : kinds) {
    the_program().buffer_kind = kind;
    // Enter alone gives an empty name. No key is queued for an error box, and the directory must
    // stay empty for both kinds of buffer.
    platform::script_keys("\r");
    save_buffer();
    EXPECT_FALSE(status_shows("SAUVEGARDE")) << "kind " << kind;
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "kind " << kind;
  }
}
