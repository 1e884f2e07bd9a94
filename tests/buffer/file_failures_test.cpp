// Loads and saves that meet a broken file or machine: the old file and the
// buffer stay as they were, the user is told, nothing blocks.
#include "buffer/buffer_files.h"
#include "buffer_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/scratch_folder.h"

#include <sys/stat.h>

#include <cstring>
#include <optional>

namespace {

using test_support::special_kind;

// The i / 241 term breaks the 256-byte period that i * 13 alone would have, so a block written
// twice or at the wrong offset shows up. With seed 4, byte 0 is 4 and byte 256 is (3328 + 4 + 1) &
// 0xFF = 5.
std::string pattern_bytes(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + seed + i / 241) & 0xFF);
  return bytes;
}

// A buffer of each kind with contents of its own.
void fill_buffer(std::int16_t kind) {
  std::string image = pattern_bytes(PROG_BUFFER_SIZE, 4);
  std::memcpy(the_program().prog_buffer, image.data(), image.size());
  for (int r = 0; r < FUSE_ROWS; ++r)
    for (int c = 0; c < FUSE_ROW_STRIDE; ++c) the_program().fuse_map[r][c] = static_cast<std::uint8_t>((r * 3 + c) & 0x0F);
  the_program().buffer_checksum = 0x2468;
  the_program().buffer_kind = kind;
}

struct buffer_copy {
  std::string image{reinterpret_cast<const char*>(the_program().prog_buffer), sizeof the_program().prog_buffer};
  std::string map{reinterpret_cast<const char*>(the_program().fuse_map), sizeof the_program().fuse_map};
  std::uint16_t checksum = the_program().buffer_checksum;
  std::int16_t kind = the_program().buffer_kind;
  bool operator==(const buffer_copy&) const = default;
};

// Indexed by the operation number that kind_for and run_file_operation also take. The two loads
// must stay in front, because the tests use operation < 2 to tell a load from a save.
const char* const LOAD_OR_SAVE[] = {"load image", "load jedec", "save image", "save jedec"};

// The buffer each operation starts from: the save of a fuse map for the
// JEDEC save, an image otherwise.
std::int16_t kind_for(int operation) { return operation == 3 ? BUFFER_MACH : BUFFER_EPROM; }

// Runs one of the four file operations on name.
void run_file_operation(int operation, const std::string& name) {
  // The name and Enter answer the prompt; the "x" is for the error box. A refused operation
  // therefore uses up all the keys.
  platform::script_keys(name + "\r" + "x");
  switch (operation) {
    case 0: load_eprom_file(); break;
    case 1: load_jedec_file(); break;
    // Both saves make the same call: buffer_kind, set beforehand from kind_for, decides between an
    // image and a JEDEC file.
    default: save_buffer(); break;
  }
}

}  // namespace

namespace {

struct save_fault {
  const char* where;
  std::int16_t kind;
  const char* file;
  rlim_t limit;  // 0: none
};

class failing_save_test : public buffer_test {
 protected:
  // Writes the old file the save meets, and what the folder then holds.
  std::vector<std::string> write_old(const save_fault& row) {
    write_file(row.file, old_contents(row));
    chmod(host(row.file).c_str(), 0640);
    return test_support::names_in(dir);
  }

  // Saves over the old file in a child under the row's file size limit,
  // then, with frozen undone, checks that the old file is as it was.
  void expect_failed_save(const save_fault& row, const std::vector<std::string>& names,
                          std::optional<test_support::immutable_entry>& frozen) {
    int status = test_support::run_under_file_size_limit(row.limit ? row.limit : RLIM_INFINITY, [&] {
      fill_buffer(row.kind);
      platform::script_keys(std::string("C:\\") + row.file + "\r" + "x");
      save_buffer();
      return status_shows(WRITE_ERROR_TEXT) && !status_shows("SAUVEGARDE") ? 0 : 1;
    });
    frozen.reset();
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write error is shown, no success";
    EXPECT_TRUE(read_file(row.file) == old_contents(row)) << "the old file is byte for byte what it was";
    EXPECT_EQ(test_support::names_in(dir), names) << "no temporary file is left";
    EXPECT_EQ(std::filesystem::status(host(row.file)).permissions() & std::filesystem::perms::all,
              static_cast<std::filesystem::perms>(0640));
  }

 private:
  static std::string old_contents(const save_fault& row) {
    return row.kind == BUFFER_MACH ? "NOTE old*\r\nL00000 0*\r\n" : pattern_bytes(65536, 7);
  }
};

}  // namespace

TEST_F(failing_save_test, saves_that_fail_half_way_or_at_close_keep_the_old_file_and_leave_no_temporary) {
  const save_fault rows[] = {
      {"half-way", BUFFER_EPROM, "OLD.BIN", 10000},
      {"half-way", BUFFER_MACH, "OLD.JED", 5000},
      // The 32768 bytes fit; the old file's tail past them does not.
      {"at close", BUFFER_EPROM, "OLD.BIN", 40000},
  };
  for (const save_fault& row : rows) {
    SCOPED_TRACE(std::string(row.where) + " " + row.file);
    const std::vector<std::string> names = write_old(row);
    std::optional<test_support::immutable_entry> frozen;
    expect_failed_save(row, names, frozen);
  }
}

TEST_F(failing_save_test, saves_into_a_folder_that_may_not_change_fail_at_open_and_keep_the_old_file) {
  const save_fault rows[] = {
      {"at open", BUFFER_EPROM, "OLD.BIN", 0},
      {"at open", BUFFER_MACH, "OLD.JED", 0},
  };
  for (const save_fault& row : rows) {
    SCOPED_TRACE(std::string(row.where) + " " + row.file);
    const std::vector<std::string> names = write_old(row);
    std::optional<test_support::immutable_entry> frozen;
    if (!frozen.emplace(dir).applied())
      GTEST_SKIP() << "the immutable flag cannot be set on " << dir << " (needs root and a file system that has it)";
    expect_failed_save(row, names, frozen);
  }
}

TEST_F(buffer_test, saves_keep_the_old_file_bits_and_write_through_links_inside_the_drive) {
  fill_buffer(BUFFER_EPROM);
  write_file("MODE.BIN", "old");
  chmod(host("MODE.BIN").c_str(), 0604);
  write_file("REAL.BIN", "old");
  std::filesystem::create_symlink("REAL.BIN", dir / "LINK.BIN");
  test_support::scratch_folder scratch_outside("ormek_outside_");
  const std::filesystem::path outside = scratch_outside.path();
  test_support::write_file(outside / "OUT.BIN", "outside");
  std::filesystem::create_symlink(outside / "OUT.BIN", dir / "AWAY.BIN");

  for (const char* name : {"C:\\MODE.BIN", "C:\\LINK.BIN", "C:\\AWAY.BIN"}) {
    platform::script_keys(std::string(name) + "\r");
    save_buffer();
    EXPECT_TRUE(status_shows("BUFFER EPROM SAUVEGARDE")) << name;
  }
  const std::string image(reinterpret_cast<const char*>(the_program().prog_buffer), PROG_BUFFER_SIZE);
  EXPECT_TRUE(read_file("MODE.BIN") == image);
  EXPECT_EQ(std::filesystem::status(host("MODE.BIN")).permissions() & std::filesystem::perms::all,
            static_cast<std::filesystem::perms>(0604));
  // A link inside the drive: the file it points to is replaced, the link stays.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK.BIN"));
  EXPECT_TRUE(read_file("REAL.BIN") == image);
  // A link out of the drive is replaced itself; the outside file stays.
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "AWAY.BIN"));
  EXPECT_TRUE(read_file("AWAY.BIN") == image);
  EXPECT_EQ(test_support::read_file(outside / "OUT.BIN"), "outside");
}

TEST_F(buffer_test, entries_that_are_no_regular_file_are_refused_at_once) {
  const special_kind kinds[] = {special_kind::FIFO, special_kind::DEVICE, special_kind::SOCKET,
                                special_kind::DIRECTORY};
  std::string unmade;
  for (special_kind kind : kinds) {
    const std::filesystem::path path = dir / "ODD.BIN";
    if (!test_support::make_special(path, kind)) {
      unmade += std::string(" ") + test_support::special_name(kind);
      continue;
    }
    for (int operation = 0; operation < 4; ++operation) {
      SCOPED_TRACE(std::string(test_support::special_name(kind)) + ", " + LOAD_OR_SAVE[operation]);
      platform::reset_console();
      fill_buffer(kind_for(operation));
      buffer_copy before;
      run_file_operation(operation, "C:\\ODD.BIN");
      const bool load = operation < 2;
      EXPECT_TRUE(status_shows(load ? NOT_FOUND_TEXT : WRITE_ERROR_TEXT));
      EXPECT_EQ(platform::keys_waiting(), 0) << "the error box waits for a key";
      EXPECT_TRUE(test_support::is_kind(path, kind)) << "the entry is left as it was";
      if (load) {
        EXPECT_TRUE(buffer_copy() == before) << "the buffer is unchanged";
      }
    }
    std::filesystem::remove_all(path);
  }
  if (!unmade.empty()) GTEST_SKIP() << "cannot be made here (a device node needs root):" << unmade;
}

TEST_F(buffer_test, a_load_whose_read_fails_says_so_and_keeps_the_buffer) {
  // Reading this process's memory at address 0 fails with EIO: a regular
  // file whose reads fail, as on a failing disk. A drive of its own holds
  // it, as a link to it would lead out of drive C:.
  platform::map_drive('P', "/proc/self");
  for (int operation = 0; operation < 2; ++operation) {
    SCOPED_TRACE(LOAD_OR_SAVE[operation]);
    platform::reset_console();
    fill_buffer(operation == 0 ? BUFFER_MACH : BUFFER_EPROM);
    buffer_copy before;
    platform::script_keys("P:\\MEM\rx");
    if (operation == 0)
      load_eprom_file();
    else
      load_jedec_file();
    EXPECT_TRUE(status_shows(READ_ERROR_TEXT));
    EXPECT_FALSE(status_shows("CHARGE"));
    EXPECT_EQ(platform::keys_waiting(), 0) << "the error box waits for a key";
    EXPECT_TRUE(buffer_copy() == before) << "the buffer is unchanged";
  }
}

TEST_F(buffer_test, names_typed_at_the_prompt_follow_dos_rules_from_the_current_folder) {
  std::filesystem::create_directories(dir / "WORK" / "SUB");
  const std::string image = pattern_bytes(300, 2);
  test_support::write_file(dir / "WORK" / "SUB" / "IN.BIN", image);
  test_support::write_file(dir / "WORK" / "donn\xC3\xA9" "es.bin", image);
  test_support::write_file(dir / "TOP.BIN", image);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir / "WORK");
  // As the console delivers them: "é" is the byte 0xE9.
  for (const char* name : {"SUB\\IN.BIN", "sub\\in.bin", "donn\xE9" "es.bin", "DONN\xC9" "ES.BIN", "\\TOP.BIN",
                           "..\\..\\TOP.BIN"}) {
    platform::reset_console();
    the_program().buffer_kind = BUFFER_EMPTY;
    platform::script_keys(std::string(name) + "\r");
    load_eprom_file();
    EXPECT_TRUE(status_shows("FICHIER EPROM CHARGE")) << name;
    EXPECT_EQ(std::memcmp(the_program().prog_buffer, image.data(), image.size()), 0) << name;
  }
  platform::script_keys("SUB\\OUT.BIN\r");
  save_buffer();
  EXPECT_TRUE(status_shows("BUFFER EPROM SAUVEGARDE"));
  EXPECT_EQ(read_file("WORK/SUB/OUT.BIN").size(), static_cast<std::size_t>(PROG_BUFFER_SIZE));
  for (const char* refused : {"A*.BIN", "A?.BIN", "A|B.BIN", "A<B.BIN", "SUB\\A:B.BIN"}) {
    platform::reset_console();
    platform::script_keys(std::string(refused) + "\rx");
    save_buffer();
    EXPECT_TRUE(status_shows(WRITE_ERROR_TEXT)) << refused;
    platform::script_keys(std::string(refused) + "\rx");
    load_eprom_file();
    EXPECT_TRUE(status_shows(NOT_FOUND_TEXT)) << refused;
  }
  EXPECT_EQ(test_support::names_in(dir / "WORK"), (std::vector<std::string>{"SUB", "donn\xC3\xA9" "es.bin"}));
  EXPECT_EQ(test_support::names_in(dir / "WORK" / "SUB"), (std::vector<std::string>{"IN.BIN", "OUT.BIN"}));
  std::filesystem::current_path(before);
}
