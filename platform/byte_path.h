// Marks the functions that every byte on a serial line runs through. The
// compiler lays them out side by side, apart from the rest of the program:
// a wake-up for one byte then touches a few pages of code, not a dozen,
// and on a busy host each page it touches may have to be fetched anew.
#pragma once

#define BYTE_PATH [[gnu::hot]]
