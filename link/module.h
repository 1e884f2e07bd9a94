// Finding the programming module on COM1 or COM2, its configuration, the
// version and EPROM-type queries, and the exchanges that bracket every
// device operation.
#pragma once

#include <cstdint>

constexpr std::uint32_t IDENT_WINDOW_MS = 1000;
constexpr int CONFIG_TEXT_COUNT = 20;
extern const char* const CONFIG_TEXTS[CONFIG_TEXT_COUNT];

std::int16_t find_module();
void configure_module();
double query_version();
std::int16_t query_eprom_type();
void cmd_zi();
void cmd_z0();
void cmd_m0();
void module_activate();
void module_deactivate();
