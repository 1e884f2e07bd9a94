// The program's own state in one place: the programming buffer and its
// kind, the serial object the module is reached through, what the module
// said of itself, the screen kit's state, the kind the buffer line shows and
// the sink the operations report to, what the ports were found wired to, and
// the installer's state. One owner
// holds it; resetting the program is replacing it whole, as the machine is.
#pragma once

#include <cstdint>
#include <memory>

class op_sink;
class serial;
struct installer_state;
struct port_notes;

constexpr int PROG_BUFFER_SIZE = 32768;
constexpr int FUSE_ROWS = 61;
constexpr int FUSE_ROW_STRIDE = 80;
constexpr int FUSE_COLUMNS = 72;

enum buffer_kind_value : std::int16_t { BUFFER_EMPTY = 0, BUFFER_MACH = 1, BUFFER_EPROM = 2 };

constexpr int INPUT_LINE_LIMIT = 40;  // terminator included

// The screen kit's own state: the painted progress-bar cells and the line
// input.
struct screen_kit_state {
  std::int16_t bar_cells = 0;
  char input_line[INPUT_LINE_LIMIT] = {};
};

// The serial object held open to the end; it closes itself with the
// program, through the deleter it was given where its type is known.
using held_serial = std::unique_ptr<serial, void (*)(serial*)>;
// The installer's state, made by the installer at its first use; it goes
// with the program in the same way.
using held_installer = std::unique_ptr<installer_state, void (*)(installer_state*)>;
// What each port was found wired to, made when a port is first wired.
using held_port_notes = std::unique_ptr<port_notes, void (*)(port_notes*)>;

struct program {
  std::uint8_t prog_buffer[PROG_BUFFER_SIZE] = {};
  std::uint8_t fuse_map[FUSE_ROWS][FUSE_ROW_STRIDE] = {};
  std::uint16_t buffer_checksum = 0;
  std::int16_t buffer_kind = BUFFER_EMPTY;

  held_serial link_port{nullptr, nullptr};
  std::int32_t module_version_code = 0;
  std::int16_t eprom_type = 0;

  screen_kit_state screen_kit;
  // The kind the buffer line was last drawn for.
  std::int16_t shown_kind = BUFFER_EMPTY;
  // Where the operations report; nothing is shown while it is null.
  op_sink* sink = nullptr;
  held_port_notes ports_noted{nullptr, nullptr};

  // INSTALL's own state; ORMEKDOS and qx3 never make it.
  held_installer installer{nullptr, nullptr};
};

// The current program, made at the first use. Never destroyed at exit:
// the serial it holds is closed with the program only when a test replaces
// it. A plain pointer, read inline: every byte on the line reaches the
// program's serial through it.
extern program* current_program;
program& first_program();
inline program& the_program() { return current_program ? *current_program : first_program(); }

// The program replaced by one as it starts: the buffer all zero and empty,
// no serial held (the old one closes while the machine still stands), the
// module unknown, a fresh screen kit, no sink, no port noted, no installer
// state.
void reset_program();
