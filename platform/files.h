// DOS file services over POSIX. A name with a drive letter ("C:\ORMEK\X.BIN")
// goes through the drive table (ORMEK_DRIVE_C and the like), backslashes
// becoming slashes; any other name is a host path relative to the current
// directory. Opening a directory as a file fails, as on DOS. Text mode on
// this host translates nothing: code that writes text writes CR LF itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum open_flags : unsigned {
  OPEN_READ = 1u << 0,
  OPEN_WRITE = 1u << 1,
  OPEN_READ_WRITE = OPEN_READ | OPEN_WRITE,
  OPEN_CREATE = 1u << 2,    // create with read and write permission if missing
  OPEN_TRUNCATE = 1u << 3,  // empty an existing file
  OPEN_BINARY = 1u << 4,    // untranslated (the only mode this host needs)
  OPEN_TEXT = 1u << 5,
};

// A file handle, or -1 when the open failed.
int file_open(const char* name, unsigned flags);
// Bytes read or written, or -1 on an error.
long file_read(int handle, void* buffer, unsigned count);
long file_write(int handle, const void* buffer, unsigned count);
enum seek_origin { SEEK_FROM_START, SEEK_FROM_CURRENT, SEEK_FROM_END };
// The new position, or -1.
long file_seek(int handle, long offset, seek_origin origin);
// The file's length, or -1.
long file_length(int handle);
int file_close(int handle);

// True when name is an existing regular file or directory.
bool file_exists(const char* name);
// 0 on success, -1 on failure.
int file_delete(const char* name);
int make_directory(const char* name);

// Gives to the permission bits the host keeps for from: DOS files have
// none, but a program copied on this host must stay runnable. 0 on
// success, -1 on failure.
int copy_permissions(const char* from, const char* to);

// The host path that a DOS name stands for; nothing when its drive has no
// mapping. Used where the standard library's streams open files.
std::optional<std::string> host_path(const char* name);

// The drive table: the host folder for a drive letter, or nothing.
std::optional<std::string> drive_folder(char letter);
// Tests: map a drive letter to a host folder (an empty folder unmaps it).
void map_drive(char letter, const std::string& folder);
// Tests: back to the default table, C: as $HOME and no other drive.
void reset_drives();

}  // namespace platform
