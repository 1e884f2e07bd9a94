// The load operations of the menu: a name asked for, the file read into the
// buffer, the outcome shown.
#include "buffer/prog_buffer.h"
#include "console/buffer_operations.h"
#include "platform/console.h"
#include "platform/files.h"
#include "screen/screen_kit.h"

namespace {

void show_outside_fuse(void*, int) {
  // DOS sends the standard error output to the screen, at the cursor.
  platform::write_text("erreur xy jedec");
  if (platform::read_key() == 0) platform::read_key();
}

}  // namespace

jedec_outside_reporter outside_fuse_on_screen() { return {show_outside_fuse}; }

void load_eprom_file() {
  const char* name = prompt_input("Fichier eprom \xE0 lire: ");
  if (name[0] == '\0' || !platform::file_exists(name)) {
    error_box(name[0] == '\0' ? NOT_FOUND_TEXT : file_error_text(NOT_FOUND_TEXT));
    return;
  }
  std::int32_t count = read_image_file(name);
  if (count < 0) {
    error_box(count == IMAGE_READ_FAILED ? READ_ERROR_TEXT : file_error_text(NOT_FOUND_TEXT));
    return;
  }
  sum_prog_buffer(count);
  status_text("FICHIER EPROM CHARGE");
  the_program().buffer_kind = BUFFER_EPROM;
}

void load_jedec_file() {
  const char* name = prompt_input("Fichier jedec \xE0 lire: ");
  int handle = -1;
  if (name[0] != '\0' && platform::file_exists(name)) handle = platform::file_open(name, platform::OPEN_READ | platform::OPEN_TEXT);
  if (handle < 0) {
    error_box(name[0] == '\0' ? NOT_FOUND_TEXT : file_error_text(NOT_FOUND_TEXT));
    return;
  }
  bool read = read_jedec_handle(handle, outside_fuse_on_screen());
  platform::file_close(handle);
  if (!read) {
    error_box(READ_ERROR_TEXT);
    return;
  }
  status_text("FICHIER JEDEC CHARGE");
  the_program().buffer_kind = BUFFER_MACH;
}
