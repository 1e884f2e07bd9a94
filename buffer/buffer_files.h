// The file operations on the programming buffer: EPROM image files, JEDEC
// fuse files and the JEDEC-to-EPROM conversion.
#pragma once

#include <cstdint>

constexpr int IMAGE_BLOCK = 4096;

// Bytes read (0..32768), or -1 when the file cannot be opened.
std::int32_t read_image_file(const char* name);
// False when the file could not be opened or a block was written short.
bool write_image_file(const char* name);
void load_eprom_file();
void save_buffer();

// False when the file cannot be opened.
bool read_jedec_file(const char* name);
void load_jedec_file();
// False when the file could not be created or a line was written short.
bool write_jedec_file(const char* name);

void convert_jedec_to_eprom();
