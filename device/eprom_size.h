// The EPROM sizes the module reports, and the status titles that name them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct eprom_size {
  std::uint16_t bytes;  // also the word sent with whole-device commands
  int blocks;           // of EPROM_BLOCK bytes; the progress total is blocks - 1
  const char* name;     // "2764", "27128", "27256"
};

// Every type the module can report, smallest first.
std::span<const eprom_size> known_eprom_sizes();

// Asks the module for its EPROM type. An unexpected reply shows the
// communication error and gives nullptr: the operation then sends nothing
// more and returns OP_BAD_REPLY.
const eprom_size* ask_eprom_size();

// The title text followed by a space and the device name.
std::string eprom_title(const char* text, const eprom_size& size);
