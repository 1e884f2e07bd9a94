// The files a host tool names on its command line as a user of a shell
// means them: "-" is standard input or output, a name that leads to one of
// the process's descriptors (/dev/stdout, /dev/fd/N, a link to
// /proc/self/fd/N) is that descriptor, and an entry that is no regular file
// (a pipe, a terminal, a character device) is read or written directly.
// Only a regular file, or a name not there yet, gets a replacement that
// takes its place whole once written (files.h).
#pragma once

#include <string>

namespace platform {

struct host_stream {
  int handle = -1;          // for file_read, file_write and file_close
  int descriptor = -1;      // the process's descriptor it goes to, or -1
};

// 0 with the stream open, else the errno that tells why it cannot be: a
// missing folder, a read-only file system, a directory (EISDIR).
int open_host_input(const char* path, host_stream& stream);
int open_host_output(const char* path, host_stream& stream);

// A handle that reads the bytes, for a reader that takes a handle when the
// input, a pipe perhaps, could be read only once; -1 when none can be made.
int handle_reading(const std::string& bytes);

}  // namespace platform
