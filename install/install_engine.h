// The installation engine both front ends share: every level of the target
// directory made to exist, asking before a level is created, then the
// package's files copied from the current directory into it, all or none.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/files.h"

constexpr std::size_t TARGET_DIR_SIZE = 80;  // 79 characters and the terminator
constexpr std::size_t COPY_BLOCK = 512;

constexpr const char* PROBE_FILE = "\\ORMEK~~~.~~~~";
constexpr const char* INSTALL_FILES[] = {
    "ORMEK.EXE", "ORMEKDOS.EXE", "DEMO.BIN", "DEMO.JED", "CONVRT.EXE", "CONVRT2.EXE", "ORMEK.HLP", "ORMEKDOS.HLP",
};

// Asked before a missing level is created; true for yes. The front end's
// question carries what it needs, the window that owns it for instance.
using confirm_create_fn = std::function<bool(const char* text)>;

// True if path exists and a file can be created and deleted in it.
bool probe_directory(const char* path);

// Why a file or a folder of an installation failed or was refused.
enum class install_reason {
  NO_DRIVE,          // the target names no drive letter
  CANNOT_CREATE,     // a level of the target could not be created
  NO_PACKAGE,        // no file of the package in the current folder
  LINK_OUTSIDE,      // a package file that is a link leading outside its folder
  NOT_A_FILE,        // a folder, a FIFO or a device in the place of a file
  READ_ONLY,         // an installed file with no write bit
  PATH_NOT_FOUND,
  ACCESS_DENIED,
  NO_SPACE,
  TOO_LARGE,         // past the file-size limit of the process
  TOO_MANY_OPEN,     // no descriptor left to the process
  READ_FAILED,       // the package file could not be read whole
  WRITE_FAILED,
};
install_reason reason_of(platform::file_reason failure);

// One line of the report: the DOS name of the file or folder, and why.
struct install_problem {
  std::string name;
  install_reason reason;
};
// Notes a problem of the run under way, for its report.
void note_install_problem(const std::string& name, install_reason reason);

enum copy_result {
  COPY_READY,     // the copy is complete in its unnamed replacement
  COPY_IN_PLACE,  // source and target are one file: nothing to copy
  COPY_MISSING,   // the package has no file of that name
  COPY_FAILED,    // the source could not be read or the target not written;
                  // the problem is noted, the previous installation untouched
};
// Copies the file name of the current directory to the unnamed replacement
// of target_dir\name, which replacement then holds; the caller puts it in
// place together with the others.
copy_result copy_to_target(const char* name, int& replacement);

enum install_result {
  INSTALL_DONE,     // every level exists and every package file found was installed
  INSTALL_REFUSED,  // the user refused to create a level
  INSTALL_FAILED,   // a level could not be created, a file not copied, or no
                    // package file was found at all; no file was replaced
};
// Makes every level of target_dir exist, asking before each is created,
// then installs the package: every file is written in full to its unnamed
// replacement first, and only when all are written are they renamed in
// place. A target_dir that does not start with a drive letter and a colon
// fails.
install_result create_target_and_copy(const confirm_create_fn& confirm_create);

// The report of the last run on stderr, one line a problem, in the form
// "NAME : reason" (UTF-8).
std::string install_problem_line(const install_problem& problem);
void print_install_problems();
