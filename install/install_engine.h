// The installation engine both front ends share: every level of the target
// directory made to exist, asking before a level is created, then the
// package's files copied from the current directory into it.
#pragma once

#include <cstddef>

constexpr std::size_t TARGET_DIR_SIZE = 80;  // 79 characters and the terminator
constexpr std::size_t COPY_BLOCK = 512;

constexpr const char* PROBE_FILE = "\\ORMEK~~~.~~~~";
constexpr const char* INSTALL_FILES[] = {
    "ORMEK.EXE", "ORMEKDOS.EXE", "DEMO.BIN", "DEMO.JED", "CONVRT.EXE", "CONVRT2.EXE", "ORMEK.HLP", "ORMEKDOS.HLP",
};

// The target path, "C:\ORMEK" for instance.
extern char target_dir[TARGET_DIR_SIZE];
extern unsigned char copy_buffer[COPY_BLOCK];

// Asked before a missing level is created; true for yes.
using confirm_create_fn = bool (*)(const char* text);

// True if path exists and a file can be created and deleted in it.
bool probe_directory(const char* path);

enum copy_result {
  COPY_DONE,     // copied whole, or source and target are one file
  COPY_MISSING,  // the package has no file of that name
  COPY_FAILED,   // the source could not be read or the target not written;
                 // a previously installed file stays as it was
};
// Copies the file name of the current directory to target_dir\name.
copy_result copy_to_target(const char* name);

enum install_result {
  INSTALL_DONE,     // every level exists and every package file found was copied
  INSTALL_REFUSED,  // the user refused to create a level
  INSTALL_FAILED,   // a level could not be created, a file not copied, or no
                    // package file was found at all
};
// Makes every level of target_dir exist, asking before each is created,
// then copies the package. A target_dir that does not start with a drive
// letter and a colon fails.
install_result create_target_and_copy(confirm_create_fn confirm_create);

// Tests: empty target_dir.
void reset_install_engine();
