// Writes the demonstration files DEMO.BIN (an EPROM image) and DEMO.JED (a
// MACH fuse map) into the given folder, through the program's own writers.
#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void fill_demo_image() {
  clear_prog_buffer();
  const char banner[] =
      "ORMEK SYS QX3 - IMAGE EPROM DE DEMONSTRATION\r\n"
      "Octets 0100-1FFF : motif d'adresse ; 2000-3FFF : blocs 55/AA ;\r\n"
      "4000-5FFF : texte ; 6000-7FFF : vierge.\r\n";
  static_assert(sizeof banner <= 0x100);
  std::memcpy(the_program().prog_buffer, banner, sizeof banner);
  for (int a = 0x100; a < 0x2000; ++a) the_program().prog_buffer[a] = static_cast<std::uint8_t>(a ^ (a >> 8));
  for (int a = 0x2000; a < 0x4000; ++a) the_program().prog_buffer[a] = (a >> 8) & 1 ? 0xAA : 0x55;
  const char text[] = "ORMEK SYS QX3 DEMO ";
  for (int a = 0x4000; a < 0x6000; ++a) the_program().prog_buffer[a] = static_cast<std::uint8_t>(text[a % (sizeof text - 1)]);
  const char end[] = "FIN DE L'IMAGE";
  std::memcpy(the_program().prog_buffer + PROG_BUFFER_SIZE - sizeof end, end, sizeof end);
}

// A pattern of its own in each block, so that a mix-up of blocks shows, and
// every macrocell row used.
bool demo_fuse_cleared(int block, int row, int column) {
  switch (block) {
    case 0: return row == column % 52;
    case 1: return column % 8 == 0;
    case 2: return (row + column) % 2 == 0;
    default: return row < 4 || column > 67;
  }
}

void fill_demo_map() {
  erase_fuse_map();
  for (int b = 0; b < 4; ++b) {
    for (int r = 0; r < MACROCELL_FIRST_ROW; ++r)
      for (int c = 0; c < FUSE_COLUMNS; ++c)
        if (demo_fuse_cleared(b, r, c)) the_program().fuse_map[r][c] &= static_cast<std::uint8_t>(~(1u << b));
    for (int k = 0; k < 16; ++k)
      for (int m = 0; m < 9; ++m)
        if ((m + k + b) % 4 == 0)
          for (int c = 4 + 4 * k; c < 8 + 4 * k; ++c)
            the_program().fuse_map[MACROCELL_FIRST_ROW + m][c] &= static_cast<std::uint8_t>(~(1u << b));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo FOLDER\n");
    return 2;
  }
  std::string folder = argv[1];
  fill_demo_image();
  fill_demo_map();
  // The writers take DOS names: the folder becomes a drive.
  platform::map_drive('D', folder);
  if (!write_image_file("D:\\DEMO.BIN", {}) || !write_jedec_file("D:\\DEMO.JED", {})) {
    std::fprintf(stderr, "make_demo: cannot write the demo files in %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
