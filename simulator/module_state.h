// Inside the simulated module: the chips, the command being received and
// the commands' replies, shared by the dispatcher and the device commands.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "simulator/module.h"

namespace sim {

// What a complete command gives back: its reply bytes, the work it does
// before them and its log entry.
struct reply {
  std::vector<std::uint8_t> bytes;
  std::uint32_t work_ms = 0;
  std::string log;
};

struct module_state {
  options opts;
  std::vector<std::uint8_t> source;
  std::vector<std::uint8_t> dest;
  fuse_rows fuses{};
  bool protect = false;
  int erases_in_run = 0;
  std::uint32_t address = 0;  // the EPROM block address

  std::deque<timed_byte> out;
  platform::micros line_free = 0;   // when the module's transmitter is free
  platform::micros busy_until = 0;  // when the last command's work ends
  std::uint64_t sent = 0;

  std::vector<std::uint8_t> command;  // bytes of the command being received
  platform::micros last_arrival = 0;

  std::vector<std::string> log;
  std::vector<std::string> full_log;
  std::uint64_t full_log_dropped = 0;
  std::string store_error;

  // An entry for both logs, and one for the full log only.
  void log_command(const std::string& entry);
  void log_configuration(const std::string& entry);
  std::uint32_t eprom_mask() const { return static_cast<std::uint32_t>(source.size()) - 1; }
  void add_ok(reply& r) const;
  void add_sum(reply& r, unsigned sum) const;
  void store_dest();
  void store_mach();
};

// The device commands, called with a complete command.
reply eprom_command(module_state& s, const std::vector<std::uint8_t>& command);
reply mach_command(module_state& s, const std::vector<std::uint8_t>& command);

// "B" and the five bytes of a failed comparison.
void add_mismatch(reply& r, std::uint8_t where_high, std::uint8_t where_low, std::uint8_t found,
                  std::uint8_t expected, unsigned count);

std::string hex_byte(std::uint8_t byte);

}  // namespace sim
