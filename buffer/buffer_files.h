// The file formats of the programming buffer: EPROM image files, JEDEC fuse
// files and the JEDEC-to-EPROM conversion. They show nothing themselves:
// the caller says how progress shows and what becomes of a fuse outside the
// map.
#pragma once

#include <cstdint>

constexpr int IMAGE_BLOCK = 4096;
constexpr std::int32_t IMAGE_NOT_OPENED = -1;
constexpr std::int32_t IMAGE_READ_FAILED = -2;

// Told the work done out of the whole as a long write moves on; shows
// nothing when show is null.
struct progress_report {
  void (*show)(void* context, std::int32_t done, std::int32_t total) = nullptr;
  void* context = nullptr;
  void operator()(std::int32_t done, std::int32_t total) const {
    if (show) show(context, done, total);
  }
};

// Told the file's line number of each "0" that falls outside the fuse map.
struct jedec_outside_reporter {
  void (*report)(void* context, int line);
  void* context = nullptr;
};

// Bytes read (0..32768); IMAGE_NOT_OPENED when the file cannot be opened,
// IMAGE_READ_FAILED when a read fails, the buffer then left as it was.
std::int32_t read_image_file(const char* name);
// False when the file could not be opened or a block was written short;
// the old file is then what it was.
bool write_image_file(const char* name, progress_report progress);

// Parses the open file into the fuse map; false when a read fails, the map
// then left as it was.
bool read_jedec_handle(int handle, jedec_outside_reporter outside);
// False when the file cannot be opened or read.
bool read_jedec_file(const char* name, jedec_outside_reporter outside);
// Writes the fuse map to the open file; false when a line was written short.
bool write_jedec_handle(int handle, progress_report progress);
// False when the file could not be created or written; the old file is
// then what it was.
bool write_jedec_file(const char* name, progress_report progress);

// The fuse map as the converted image in prog_buffer (header, every row in
// both byte orders, the protection flag), with the kind BUFFER_EPROM and the
// checksum over all 32768 bytes.
void fuse_map_to_image(bool protect);
