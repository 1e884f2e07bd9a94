// The programming buffer: the EPROM image, the MACH fuse map, which of the
// two is current, and the checksum shown on the buffer line.
#pragma once

#include <cstdint>
#include <string>

#include "program/program.h"

constexpr int MACH_BLOCK_FUSES = 3888;
constexpr int MACROCELL_FIRST_ROW = 52;

// All 32768 image bytes to 0xFF.
void clear_prog_buffer();
// Every fuse byte of the 61x72 map to 0x0F, as an erased MACH reads; the
// columns past 72 stay as they are.
void erase_fuse_map();
// buffer_checksum = 16-bit sum of image bytes 0..n-1.
void sum_prog_buffer(std::int32_t n);
// The 30-character buffer-line text for the current kind.
std::string buffer_line_text();
