// DOS file services over POSIX.
//
// Names follow DOS rules. "\" (or "/") separates the levels. A name with a
// drive letter ("C:\ORMEK\X.BIN") goes through the drive table; a drive-less
// name is relative to the current folder, and one that begins with "\"
// starts at the root of the current folder's drive, or at the current folder
// when that lies in no mapped drive. "." and ".." are resolved in the name
// and never climb above that root. Control characters, * ? " < > | and a
// second colon are refused. Names are bytes of the PC code page
// (ISO-8859-1, as the console types and shows them), turned into the host's
// UTF-8 names. DOS knows no case: a level that does not exist as typed is
// the entry that differs from it only in letter case, the first in sorted
// order when there are several.
//
// Only regular files are opened, never in a way that can block: a FIFO, a
// device, a socket or a directory fails the open, and so does writing a file
// this process may not write, or one with no write bit at all (the DOS
// read-only attribute, which holds for root too). A file opened for writing
// is written to a new file in its folder that replaces it whole at
// file_close, once every byte is written and synced; until then, and after
// any failure, the old file is what it was.
//
// Every name is resolved beneath its root in one step from a descriptor of
// that root (openat2 with RESOLVE_BENEATH where the kernel has it, else a
// walk one level at a time that resolves links by hand), so a folder
// swapped for a link meanwhile cannot lead elsewhere. A symbolic link that
// stays beneath the root is followed, for reading and for writing; one that
// leads outside is never followed: a read through it finds nothing, a write
// replaces the link itself, and nothing of the outside file is read (no
// bytes, no owner, no mode). The replacement is created, linked and renamed
// relative to its folder's descriptor. Text mode translates nothing: code
// that writes text writes CR LF.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace platform {

enum open_flags : unsigned {
  OPEN_READ = 1u << 0,
  OPEN_WRITE = 1u << 1,
  OPEN_READ_WRITE = OPEN_READ | OPEN_WRITE,
  OPEN_CREATE = 1u << 2,    // create with read and write permission if missing
  OPEN_TRUNCATE = 1u << 3,  // start empty; without it a longer old file keeps its tail
  OPEN_BINARY = 1u << 4,    // untranslated (the only mode this host needs)
  OPEN_TEXT = 1u << 5,
};

// A file handle, or -1 when the open failed (file_error() tells why). With
// OPEN_WRITE, OPEN_CREATE or OPEN_TRUNCATE the handle writes a replacement;
// without OPEN_TRUNCATE the old file's bytes past the last byte written are
// kept, as an in-place write from the start would leave them.
int file_open(const char* name, unsigned flags);
// The same for a host path given by the user of a host tool (a command-line
// argument): no drive table and no root, the rest of the rules hold.
int file_open_host(const char* path, unsigned flags);
// The same for a file of the current folder, that folder being the root: a
// link that leads out of it is not followed (a package read from there).
int file_open_in_current_folder(const char* name, unsigned flags);
// Bytes read or written, or -1 on an error. A write that fails or comes
// short spoils its replacement: file_close then keeps the old file.
long file_read(int handle, void* buffer, unsigned count);
long file_write(int handle, const void* buffer, unsigned count);
enum seek_origin { SEEK_FROM_START, SEEK_FROM_CURRENT, SEEK_FROM_END };
// The new position, or -1.
long file_seek(int handle, long offset, seek_origin origin);
// The file's length, or -1.
long file_length(int handle);
// Ends the handle; a replacement then takes the old file's place. 0 on
// success, -1 when anything failed (the old file is then untouched).
int file_close(int handle);
// Ends a replacement without replacing anything.
void file_discard(int handle);
// Ends several replacements that belong together: each is completed and
// synced, then linked beside its target under a temporary name, and only
// when all are is each renamed into place. 0 on success; -1 when one failed,
// failed then being its index: a failure before the first rename replaces
// nothing. Every handle is ended either way.
int file_close_all(const int* handles, std::size_t count, std::size_t& failed);

// DOS error codes of the last open that failed.
enum file_error_code {
  FILE_NOT_FOUND = 2,
  PATH_NOT_FOUND = 3,  // a level of the folder is missing, or the name is refused
  TOO_MANY_OPEN_FILES = 4,  // no descriptor left to the process
  ACCESS_DENIED = 5,   // the entry exists but is no regular file, or cannot be written
};
int file_error();

// Why the last open, read, write or close failed, finer than the DOS code.
enum class file_reason {
  NONE,
  NOT_FOUND,       // no such file
  PATH_NOT_FOUND,  // a level of the folder is missing, or the name is refused
  LINK_OUTSIDE,    // a link on the way leads outside the root
  NOT_A_FILE,      // a folder, a FIFO, a device or a socket
  READ_ONLY,       // a file with no write bit
  ACCESS_DENIED,   // the host refuses the access
  NO_SPACE,        // the disk or the quota is full
  TOO_LARGE,       // past the file-size limit of the process
  TOO_MANY_OPEN,   // no descriptor left to the process, whatever the name
  READ_FAILED,
  WRITE_FAILED,
};
file_reason file_failure();

// True when name is an existing regular file or directory; when false,
// file_failure() tells NOT_FOUND, or TOO_MANY_OPEN when no descriptor was
// left to look.
bool file_exists(const char* name);
// 0 on success, -1 on failure.
int file_delete(const char* name);
int make_directory(const char* name);

// Gives the replacement being written through handle the permission bits
// of a copy of the file open as from: read and write for its owner, plus
// execute where from has any execute bit; for group and others at most
// from's own read and execute bits; masked by the umask; never setuid,
// setgid or sticky. DOS files have no permission bits, but a program copied
// on this host must stay runnable, and no more than its source allowed comes
// along. 0 on success, -1 on failure.
int copy_permissions(int from, int handle);

// The host path that a DOS name reaches; nothing when the name is refused or
// its drive has no mapping.
std::optional<std::string> host_path(const char* name);

// The drive table: the host folder for a drive letter, or nothing.
std::optional<std::string> drive_folder(char letter);
// Tests: map a drive letter to a host folder (an empty folder unmaps it).
void map_drive(char letter, const std::string& folder);
// Tests: resolve every name by the walk, as on a kernel without openat2.
void resolve_by_walk(bool on);
// Tests: run hook each time a name has been resolved and before it is used
// (opened, written, created or deleted); an empty hook removes it.
void set_resolved_hook(std::function<void()> hook);

}  // namespace platform
