// The byte exchange with the programming module: single bytes out, single
// bytes in under a time limit, echoed commands, the "OK" acknowledgement
// and 16-bit words, all through link_port.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "program/program.h"

class serial;

constexpr std::uint32_t LINK_TIMEOUT_MS = 5000;

// The serial object the module answered on becomes the program's
// link_port, held open to the end.
void hold_link_port(serial* port);

// Raised when the module sends no byte within LINK_TIMEOUT_MS; caught only
// by the main loop's recovery point.
struct link_timeout : std::runtime_error {
  link_timeout() : std::runtime_error("no reply from the module") {}
};

void link_send(std::uint8_t c);
std::uint8_t link_receive();
void link_expect_ok();
std::uint8_t link_exchange(std::uint8_t c);
// Sends each byte of s followed by a pause of SLOW_BYTE_PAUSE_MS, reading
// no echo: the module takes its configuration texts no faster.
constexpr std::uint32_t SLOW_BYTE_PAUSE_MS = 5;
void link_send_slow(const char* s);
void link_command_byte(std::uint8_t c);
void link_command(const char* s);
void link_send_word(std::uint16_t w);
// Reports a reply that was wrong or did not come.
void comm_error();
