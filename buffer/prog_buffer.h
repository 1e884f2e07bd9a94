// The programming buffer: the EPROM image, the MACH fuse map, which of the
// two is current, and the checksum shown on the buffer line.
#pragma once

#include <cstdint>

constexpr int PROG_BUFFER_SIZE = 32768;
constexpr int FUSE_ROWS = 61;
constexpr int FUSE_ROW_STRIDE = 80;
constexpr int FUSE_COLUMNS = 72;
constexpr int MACH_BLOCK_FUSES = 3888;
constexpr int MACROCELL_FIRST_ROW = 52;

enum buffer_kind_value : std::int16_t { BUFFER_EMPTY = 0, BUFFER_MACH = 1, BUFFER_EPROM = 2 };

extern std::uint8_t prog_buffer[PROG_BUFFER_SIZE];
extern std::uint8_t fuse_map[FUSE_ROWS][FUSE_ROW_STRIDE];
extern std::uint16_t buffer_checksum;
extern std::int16_t buffer_kind;

// All 32768 image bytes to 0xFF.
void clear_prog_buffer();
// Every fuse byte of the 61x72 map to 0x0F, as an erased MACH reads; the
// columns past 72 stay as they are.
void erase_fuse_map();
// buffer_checksum = 16-bit sum of image bytes 0..n-1.
void sum_prog_buffer(std::int32_t n);
// The 30-character buffer-line text for the current kind.
const char* buffer_line_text();

// Tests: everything back to its start value (all zero, BUFFER_EMPTY).
void reset_prog_buffer();
