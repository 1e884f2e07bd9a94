// The operations on the MACH 130/131.
#pragma once

#include <cstdint>

#include "device/op_result.h"

constexpr int ERASE_ATTEMPTS = 3;
// In milliseconds, so five seconds: copy_mach_from_eprom pauses this long after "Zc" before it
// looks for the acknowledgement.
constexpr std::uint32_t COPY_WAIT_MS = 5000;

op_result read_mach();
op_result blank_check_mach();
op_result erase_mach();
op_result verify_mach();
op_result program_mach();
op_result verify_mach_copy();
op_result copy_mach_from_eprom();
op_result protect_mach();
op_result auto_mach();
