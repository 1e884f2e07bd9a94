// The checks that end a transfer: the module's sum and its acknowledgement,
// and the one-byte verdict of the module's own tests.
#pragma once

#include <cstdint>

#include "device/op_result.h"
#include "link/op_reason.h"

// Adds a data byte to a running 16-bit transfer sum.
inline void add_to_sum(std::uint16_t& sum, std::uint8_t b) { sum = static_cast<std::uint16_t>(sum + b); }

// Receives the module's sum byte; true when it agrees with the low 8 bits
// of the PC's running sum, else the fault is reported. The "OK" that
// follows is left in the line.
bool sum_byte_agrees(std::uint16_t sum);

// Receives the module's sum byte and the "OK"; true when the sum agrees with
// the low 8 bits of the PC's running sum.
bool module_sum_agrees(std::uint16_t sum);

// Receives the module's "OK" and drops it unchecked: for a run that ends
// early anyway, so the acknowledgement is not left in the line.
void drop_acknowledgement();

// Receives the result of a test the module runs itself: 'G' shows success
// and gives OP_DONE; 'B' and its five further bytes show failure for the
// reason why_failed and give OP_DEVICE_FAILED; any other byte shows the
// communication error and gives OP_BAD_REPLY. No acknowledgement follows.
op_result receive_verdict(const char* success, op_reason why_failed, const char* failure);
