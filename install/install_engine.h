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
  COPY_SKIPPED,  // the source or the target could not be opened
  COPY_BROKEN,   // a read or write came short; the partial target is removed
};
// Copies the file name of the current directory to target_dir\name.
copy_result copy_to_target(const char* name);

// True once every level of target_dir exists and every file that could be
// opened was copied whole; false if a level was refused or could not be
// created, or a copy came short. A target_dir that does not start with a
// drive letter and a colon is refused with false.
bool create_target_and_copy(confirm_create_fn confirm_create);

// Tests: empty target_dir.
void reset_install_engine();
