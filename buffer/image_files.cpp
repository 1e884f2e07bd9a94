// EPROM image files: raw binary, up to 32768 bytes, read and written in
// blocks of 4096 bytes.
#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <vector>

std::int32_t read_image_file(const char* name) {
  // Read-only: an archived dump on read-only media loads like any other.
  int handle = platform::file_open(name, platform::OPEN_READ | platform::OPEN_BINARY);
  if (handle < 0) return IMAGE_NOT_OPENED;
  // The file's bytes land here first, so that a read that fails half-way
  // leaves the buffer as it was.
  std::vector<std::uint8_t> loaded_image(PROG_BUFFER_SIZE);
  std::int32_t count = 0;
  bool failed = false;
  while (count < PROG_BUFFER_SIZE) {
    unsigned wanted = static_cast<unsigned>(std::min(IMAGE_BLOCK, PROG_BUFFER_SIZE - count));
    long got = platform::file_read(handle, loaded_image.data() + count, wanted);
    failed = got < 0;
    if (got > 0) count += static_cast<std::int32_t>(got);
    if (got < static_cast<long>(wanted)) break;
  }
  platform::file_close(handle);
  if (failed) return IMAGE_READ_FAILED;
  clear_prog_buffer();
  std::memcpy(the_program().prog_buffer, loaded_image.data(), static_cast<std::size_t>(count));
  return count;
}

bool write_image_file(const char* name, progress_report progress) {
  // No truncation: a longer existing file keeps its bytes beyond 32768.
  int handle = platform::file_open(
      name, platform::OPEN_READ_WRITE | platform::OPEN_CREATE | platform::OPEN_BINARY);
  if (handle < 0) return false;
  bool whole = true;
  for (std::int32_t done = 0; done < PROG_BUFFER_SIZE && whole; done += IMAGE_BLOCK) {
    progress(done, PROG_BUFFER_SIZE);
    whole = platform::file_write(handle, the_program().prog_buffer + done, IMAGE_BLOCK) == IMAGE_BLOCK;
  }
  if (!whole) {
    platform::file_discard(handle);
    return false;
  }
  return platform::file_close(handle) == 0;
}
