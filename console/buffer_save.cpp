// The save operation of the menu: the buffer written as a JEDEC file or an
// EPROM image, whichever it holds, with the bar on the screen.
#include "buffer/prog_buffer.h"
#include "console/buffer_operations.h"
#include "screen/screen_kit.h"

namespace {

void show_bar(void*, std::int32_t done, std::int32_t total) { progress_bar(done, total); }

// Asks for the name, writes the file, and tells how it went; an empty name
// ends the save silently.
void save_as(const char* prompt, bool (*write)(const char*, progress_report), const char* saved) {
  const char* name = prompt_input(prompt);
  if (name[0] == '\0') return;
  if (write(name, progress_on_screen()))
    status_text(saved);
  else
    error_box(file_error_text(WRITE_ERROR_TEXT));
}

}  // namespace

progress_report progress_on_screen() { return {show_bar}; }

void save_buffer() {
  switch (the_program().buffer_kind) {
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
