// The file operations on the programming buffer: EPROM image files, JEDEC
// fuse files and the JEDEC-to-EPROM conversion.
#pragma once

#include <cstdint>

constexpr int IMAGE_BLOCK = 4096;
constexpr std::int32_t IMAGE_NOT_OPENED = -1;
constexpr std::int32_t IMAGE_READ_FAILED = -2;

constexpr const char* NOT_FOUND_TEXT = "Fichier introuvable";
constexpr const char* READ_ERROR_TEXT = "Erreur de lecture du fichier";
constexpr const char* WRITE_ERROR_TEXT = "Erreur d'\xE9" "criture du fichier";

// Bytes read (0..32768); IMAGE_NOT_OPENED when the file cannot be opened,
// IMAGE_READ_FAILED when a read fails, the buffer then left as it was.
std::int32_t read_image_file(const char* name);
// False when the file could not be opened or a block was written short;
// the old file is then what it was.
bool write_image_file(const char* name);
void load_eprom_file();
void save_buffer();

// Parses the open file into the fuse map; false when a read fails, the map
// then left as it was.
bool read_jedec_handle(int handle);
// False when the file cannot be opened or read.
bool read_jedec_file(const char* name);
// What the reader does with each "0" that falls outside the fuse map, given
// the file's line number: by default "erreur xy jedec" at the cursor and a
// wait for a key; nullptr restores that.
using jedec_outside_reporter = void (*)(int line);
void set_jedec_outside_reporter(jedec_outside_reporter reporter);
void load_jedec_file();
// Writes the fuse map to the open file; false when a line was written short.
bool write_jedec_handle(int handle);
// False when the file could not be created or written; the old file is
// then what it was.
bool write_jedec_file(const char* name);

// The fuse map as the converted image in prog_buffer (header, every row in
// both byte orders, the protection flag), with the kind BUFFER_EPROM and the
// checksum over all 32768 bytes; the menu operation around it asks and shows.
void fuse_map_to_image(bool protect);
void convert_jedec_to_eprom();
