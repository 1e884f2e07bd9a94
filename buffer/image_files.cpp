// EPROM image files: raw binary, up to 32768 bytes, read and written in
// blocks of 4096 bytes; and the save operation of the menu.
#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "platform/files.h"
#include "screen/screen_kit.h"

#include <algorithm>
#include <cstring>

namespace {

// The file's bytes land here first, so that a read that fails half-way
// leaves the buffer as it was.
std::uint8_t loaded_image[PROG_BUFFER_SIZE];

}  // namespace

std::int32_t read_image_file(const char* name) {
  // Read-only: an archived dump on read-only media loads like any other.
  int handle = platform::file_open(name, platform::OPEN_READ | platform::OPEN_BINARY);
  if (handle < 0) return IMAGE_NOT_OPENED;
  std::int32_t count = 0;
  bool failed = false;
  while (count < PROG_BUFFER_SIZE) {
    unsigned wanted = static_cast<unsigned>(std::min(IMAGE_BLOCK, PROG_BUFFER_SIZE - count));
    long got = platform::file_read(handle, loaded_image + count, wanted);
    failed = got < 0;
    if (got > 0) count += static_cast<std::int32_t>(got);
    if (got < static_cast<long>(wanted)) break;
  }
  platform::file_close(handle);
  if (failed) return IMAGE_READ_FAILED;
  clear_prog_buffer();
  std::memcpy(prog_buffer, loaded_image, static_cast<std::size_t>(count));
  return count;
}

bool write_image_file(const char* name) {
  // No truncation: a longer existing file keeps its bytes beyond 32768.
  int handle = platform::file_open(
      name, platform::OPEN_READ_WRITE | platform::OPEN_CREATE | platform::OPEN_BINARY);
  if (handle < 0) return false;
  bool whole = true;
  for (std::int32_t done = 0; done < PROG_BUFFER_SIZE && whole; done += IMAGE_BLOCK) {
    progress_bar(done, PROG_BUFFER_SIZE);
    whole = platform::file_write(handle, prog_buffer + done, IMAGE_BLOCK) == IMAGE_BLOCK;
  }
  if (!whole) {
    platform::file_discard(handle);
    return false;
  }
  return platform::file_close(handle) == 0;
}

void load_eprom_file() {
  const char* name = prompt_input("Fichier eprom \xE0 lire: ");
  if (name[0] == '\0' || !platform::file_exists(name)) {
    error_box(NOT_FOUND_TEXT);
    return;
  }
  std::int32_t count = read_image_file(name);
  if (count < 0) {
    error_box(count == IMAGE_READ_FAILED ? READ_ERROR_TEXT : NOT_FOUND_TEXT);
    return;
  }
  sum_prog_buffer(count);
  status_text("FICHIER EPROM CHARGE");
  buffer_kind = BUFFER_EPROM;
}

namespace {

// Asks for the name, writes the file, and tells how it went; an empty name
// ends the save silently.
void save_as(const char* prompt, bool (*write)(const char*), const char* saved) {
  const char* name = prompt_input(prompt);
  if (name[0] == '\0') return;
  if (write(name))
    status_text(saved);
  else
    error_box(WRITE_ERROR_TEXT);
}

}  // namespace

void save_buffer() {
  switch (buffer_kind) {
    case BUFFER_MACH:
      save_as("Nom du fichier jedec : ", write_jedec_file, "BUFFER JEDEC SAUVEGARDE");
      return;
    case BUFFER_EPROM:
      save_as("Nom du fichier Eprom : ", write_image_file, "BUFFER EPROM SAUVEGARDE");
      return;
    default:
      error_box("RIEN DANS LE BUFFER");
  }
}
