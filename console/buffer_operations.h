// The menu's operations on the programming buffer: load an EPROM image or
// a JEDEC file, save the buffer, convert the fuse map to an EPROM image,
// each with its prompts, messages and bar on the screen.
#pragma once

#include "buffer/buffer_files.h"

constexpr const char* NOT_FOUND_TEXT = "Fichier introuvable";
constexpr const char* READ_ERROR_TEXT = "Erreur de lecture du fichier";
constexpr const char* WRITE_ERROR_TEXT = "Erreur d'\xE9" "criture du fichier";
constexpr const char* TOO_MANY_OPEN_TEXT = "Trop de fichiers ouverts";

// What to show for the file service that just failed: the text given, or
// TOO_MANY_OPEN_TEXT when the process had no descriptor left, since then
// every name fails alike.
const char* file_error_text(const char* otherwise);

void load_eprom_file();
void load_jedec_file();
void save_buffer();
void convert_jedec_to_eprom();

// "erreur xy jedec" at the cursor and a wait for a key, for each fuse
// outside the map.
jedec_outside_reporter outside_fuse_on_screen();
// The status frame's bar.
progress_report progress_on_screen();
