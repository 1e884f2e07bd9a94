// The conversion operation of the menu: the protection asked for, the bar
// run over the rows, the fuse map turned into an EPROM image.
#include "buffer/prog_buffer.h"
#include "console/buffer_operations.h"
#include "screen/screen_kit.h"

void convert_jedec_to_eprom() {
  if (the_program().buffer_kind != BUFFER_MACH) {
    error_box("LE BUFFER N EST PAD DE TYPE JEDEC");
    return;
  }
  clear_prog_buffer();
  bool protect = ask_yes_no("Voulez vous une protection du MACH");
  status_box("TRANSFERT JEDEC VERS EPROM");
  for (int row = 0; row < FUSE_ROWS; ++row) progress_bar(row, FUSE_ROWS);
  fuse_map_to_image(protect);
  status_text("FICHIER JEDEC CONVERTI EN EPROM");
}
