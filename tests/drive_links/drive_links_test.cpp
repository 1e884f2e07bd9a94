// Links in the drive as the user's operations meet them: a file or a folder
// linked inside the drive, outside it, nowhere, or swapped for a link to
// the outside while the operation runs, for each of load image, load JEDEC,
// save image, save JEDEC, help and install. A link inside is followed; one
// that leads outside is not, and nothing of the outside folder is read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "console/buffer_operations.h"
#include "console/help_viewer.h"
#include "install/install_engine.h"
#include "install/installer_state.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "program/program.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_faults.h"
#include "tests/support/folder_watch.h"
#include "tests/support/fresh_program.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

enum class kind { FILE_INSIDE, FILE_OUTSIDE, FILE_DANGLING, FOLDER_INSIDE, FOLDER_OUTSIDE, FOLDER_DANGLING, FILE_SWAPPED, FOLDER_SWAPPED };
const char* const KIND_NAMES[] = {"file inside",   "file outside",   "file dangling", "folder inside",
                                  "folder outside", "folder dangling", "file swapped",  "folder swapped"};

enum class operation { LOAD_IMAGE, LOAD_JEDEC, SAVE_IMAGE, SAVE_JEDEC, HELP, INSTALL };
const char* const OPERATION_NAMES[] = {"load image", "load JEDEC", "save image", "save JEDEC", "help", "install"};

// What the operation did, as the user and the drive show it.
enum class outcome {
  READ,       // the file the link leads to inside the drive was read (or installed)
  NOT_FOUND,  // "not found" for a load, no help shown
  THROUGH,    // the save went through the link to its file inside; the link stays
  REPLACED,   // the save replaced the link itself with a regular file
  MOVED,      // the save landed in the folder that was moved aside
  REFUSED,    // the save shows the write error, the installation fails
  SKIPPED,    // the installation succeeds without the file
  NONE,       // the combination does not arise (help has no folder)
};
const char* const OUTCOME_NAMES[] = {"read", "not found", "through", "replaced", "moved", "refused", "skipped", "n/a"};

std::ostream& operator<<(std::ostream& out, outcome o) { return out << OUTCOME_NAMES[static_cast<int>(o)]; }

using O = outcome;
// One row a kind, one column an operation, in the orders above.
const outcome EXPECTED[8][6] = {
    {O::READ, O::READ, O::THROUGH, O::THROUGH, O::READ, O::READ},
    {O::NOT_FOUND, O::NOT_FOUND, O::REPLACED, O::REPLACED, O::NOT_FOUND, O::REFUSED},
    {O::NOT_FOUND, O::NOT_FOUND, O::REPLACED, O::REPLACED, O::NOT_FOUND, O::SKIPPED},
    {O::READ, O::READ, O::THROUGH, O::THROUGH, O::NONE, O::READ},
    {O::NOT_FOUND, O::NOT_FOUND, O::REFUSED, O::REFUSED, O::NONE, O::REFUSED},
    {O::NOT_FOUND, O::NOT_FOUND, O::REFUSED, O::REFUSED, O::NONE, O::REFUSED},
    {O::NOT_FOUND, O::NOT_FOUND, O::REPLACED, O::REPLACED, O::NOT_FOUND, O::REFUSED},
    {O::NOT_FOUND, O::NOT_FOUND, O::MOVED, O::MOVED, O::NONE, O::REFUSED},
};

bool screen_shows(const std::string& text) {
  for (int row = 1; row <= platform::SCREEN_ROWS; ++row)
    if (platform::screen_row(row).find(text) != std::string::npos) return true;
  return false;
}

bool status_shows(const std::string& text) { return platform::screen_row(23).find(text) != std::string::npos; }

bool folder_kind(kind k) {
  return k == kind::FOLDER_INSIDE || k == kind::FOLDER_OUTSIDE || k == kind::FOLDER_DANGLING || k == kind::FOLDER_SWAPPED;
}

const std::string SECRET = "SECRET outside bytes, never to be read " + std::string(40000, 'S');
// Longer than an EPROM image's 32768 bytes, so that a tail would show.
const std::string INSIDE = "HELP INSIDE the drive\r\n" + std::string(40000, 'i');

class drive_links_test : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    test_support::fresh_program();
    old_cwd = fs::current_path();
    // The JEDEC text of an erased fuse map, as a save writes it.
    platform::map_drive('C', scratch.path().string());
    erase_fuse_map();
    const auto& map = the_program().fuse_map;
    erased_map.assign(&map[0][0], &map[0][0] + sizeof map);
    ASSERT_TRUE(write_jedec_file("C:\\ERASED.JED", {}));
    erased_jedec = test_support::read_file(scratch.path() / "ERASED.JED");
    fs::remove(scratch.path() / "ERASED.JED");
  }
  void TearDown() override {
    fs::current_path(old_cwd);
    test_support::fresh_program();
  }

  // A fresh drive and outside folder for one row, and the machine reset.
  void start_row(kind k, operation op) {
    const std::string row = "r" + std::to_string(static_cast<int>(k)) + std::to_string(static_cast<int>(op));
    drive = scratch.path() / row;
    outside = scratch_outside.path() / row;
    fs::create_directories(drive);
    fs::create_directories(outside);
    test_support::fresh_program();
    platform::resolve_by_walk(GetParam());
    platform::map_drive('C', drive.string());
    fs::current_path(drive);
  }

  // Lays out the file the operation uses, or its folder DIR, as the kind
  // says. A package file lies in the package folder PKG, with what its link
  // leads to inside that folder.
  void lay_out(kind k, operation op) {
    const bool install = op == operation::INSTALL;
    file = op == operation::HELP || install ? "ORMEKDOS.HLP" : "THE.DAT";
    const std::string bytes = op == operation::LOAD_JEDEC ? erased_jedec : INSIDE;
    if (install) {
      fs::create_directories(drive / "PKG");
      for (const char* name : INSTALL_FILES) test_support::write_file(drive / "PKG" / name, std::string("package ") + name);
    }
    const fs::path base = install && !folder_kind(k) ? drive / "PKG" : drive;
    real = base / "REAL";
    fs::create_directories(real);
    test_support::write_file(real / file, bytes);
    test_support::write_file(outside / file, SECRET);
    const fs::path entry = folder_kind(k) ? base / "DIR" : base / file;
    fs::remove(entry);
    switch (k) {
      case kind::FILE_INSIDE: fs::create_symlink(real / file, entry); break;
      case kind::FILE_OUTSIDE: fs::create_symlink(outside / file, entry); break;
      case kind::FILE_DANGLING: fs::create_symlink("NOWHERE", entry); break;
      case kind::FOLDER_INSIDE: fs::create_directory_symlink("REAL", entry); break;
      case kind::FOLDER_OUTSIDE: fs::create_directory_symlink(outside, entry); break;
      case kind::FOLDER_DANGLING: fs::create_directory_symlink("NOWHERE", entry); break;
      case kind::FILE_SWAPPED: test_support::write_file(entry, bytes); break;
      case kind::FOLDER_SWAPPED:
        fs::create_directory(entry);
        test_support::write_file(entry / file, bytes);
        break;
    }
    if (k == kind::FILE_SWAPPED || k == kind::FOLDER_SWAPPED) {
      // Once, between resolving a name and using it: the entry moves aside
      // and a link to the outside takes its place.
      const fs::path to = k == kind::FILE_SWAPPED ? outside / file : outside;
      platform::set_resolved_hook([entry, to] {
        platform::set_resolved_hook(nullptr);
        fs::rename(entry, entry.string() + ".real");
        fs::create_symlink(to, entry);
      });
    }
    dos_name = std::string("C:\\") + (folder_kind(k) ? "DIR\\" : "") + file;
    host_entry = entry;
  }

  outcome load(operation op) {
    platform::script_keys(dos_name + "\rx");
    if (op == operation::LOAD_IMAGE) {
      load_eprom_file();
      if (status_shows("FICHIER EPROM CHARGE"))
        return std::memcmp(the_program().prog_buffer, INSIDE.data(), PROG_BUFFER_SIZE) == 0 ? O::READ : O::NONE;
    } else {
      std::memset(the_program().fuse_map, 0, sizeof the_program().fuse_map);
      load_jedec_file();
      if (status_shows("FICHIER JEDEC CHARGE"))
        return std::memcmp(the_program().fuse_map, erased_map.data(), erased_map.size()) == 0 ? O::READ : O::NONE;
    }
    return status_shows(NOT_FOUND_TEXT) ? O::NOT_FOUND : O::NONE;
  }

  outcome save(operation op, kind k) {
    std::string saved;
    if (op == operation::SAVE_IMAGE) {
      for (std::size_t i = 0; i < PROG_BUFFER_SIZE; ++i) the_program().prog_buffer[i] = static_cast<std::uint8_t>(i * 7);
      the_program().buffer_kind = BUFFER_EPROM;
      saved.assign(reinterpret_cast<const char*>(the_program().prog_buffer), PROG_BUFFER_SIZE);
    } else {
      erase_fuse_map();
      the_program().buffer_kind = BUFFER_MACH;
      saved = erased_jedec;
    }
    platform::script_keys(dos_name + "\rx");
    save_buffer();
    if (status_shows(WRITE_ERROR_TEXT)) return O::REFUSED;
    if (!status_shows("SAUVEGARDE")) return O::NONE;
    // An image saved over an inside file keeps that file's tail.
    const std::string through = op == operation::SAVE_IMAGE ? saved + INSIDE.substr(PROG_BUFFER_SIZE) : saved;
    if (k == kind::FOLDER_SWAPPED)
      return test_support::read_file(drive / "DIR.real" / file) == through ? O::MOVED : O::NONE;
    if (fs::is_symlink(host_entry)) return test_support::read_file(real / file) == through ? O::THROUGH : O::NONE;
    return test_support::read_file(host_entry) == saved ? O::REPLACED : O::NONE;
  }

  outcome help() {
    platform::script_keys("\x1b");
    show_help();
    if (screen_shows("HELP INSIDE")) return O::READ;
    return screen_shows("SECRET") ? O::NONE : O::NOT_FOUND;
  }

  outcome install(kind k) {
    fs::current_path(drive / "PKG");
    std::strcpy(the_installer().target_dir, folder_kind(k) ? "C:\\DIR" : "C:\\ORMEK");
    install_result result = create_target_and_copy([](const char*) { return true; });
    fs::current_path(drive);
    if (result == INSTALL_FAILED) return O::REFUSED;
    if (result != INSTALL_DONE) return O::NONE;
    if (folder_kind(k)) return test_support::read_file(real / "DEMO.BIN") == "package DEMO.BIN" ? O::READ : O::NONE;
    const fs::path installed = drive / "ORMEK" / "ORMEKDOS.HLP";
    if (!fs::exists(installed)) return O::SKIPPED;
    return test_support::read_file(installed) == INSIDE ? O::READ : O::NONE;
  }

  outcome run(operation op, kind k) {
    switch (op) {
      case operation::LOAD_IMAGE:
      case operation::LOAD_JEDEC: return load(op);
      case operation::SAVE_IMAGE:
      case operation::SAVE_JEDEC: return save(op, k);
      case operation::HELP: return help();
      case operation::INSTALL: return install(k);
    }
    return O::NONE;
  }

  test_support::scratch_folder scratch{"ormek_drive_"};
  test_support::scratch_folder scratch_outside{"ormek_outside_"};
  fs::path drive, outside, real, host_entry, old_cwd;
  std::string file, dos_name, erased_jedec;
  std::vector<std::uint8_t> erased_map;
};

TEST_P(drive_links_test, every_operation_follows_links_inside_the_drive_and_none_outside) {
  for (int k = 0; k < 8; ++k) {
    for (int op = 0; op < 6; ++op) {
      const outcome expected = EXPECTED[k][op];
      if (expected == O::NONE) continue;
      SCOPED_TRACE(std::string(KIND_NAMES[k]) + " x " + OPERATION_NAMES[op]);
      start_row(static_cast<kind>(k), static_cast<operation>(op));
      lay_out(static_cast<kind>(k), static_cast<operation>(op));
      test_support::folder_watch watch(outside);
      ASSERT_TRUE(watch.watching());
      EXPECT_EQ(run(static_cast<operation>(op), static_cast<kind>(k)), expected);
      EXPECT_EQ(watch.events(), std::vector<std::string>{}) << "nothing of the outside folder was read";
      EXPECT_EQ(test_support::names_in(outside), std::vector<std::string>{file});
      EXPECT_TRUE(test_support::read_file(outside / file) == SECRET);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(resolution, drive_links_test, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "walk" : "openat2"; });

}  // namespace
