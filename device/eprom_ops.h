// The operations on the source and destination EPROM sockets.
#pragma once

#include "device/op_result.h"

constexpr int EPROM_BLOCK = 256;

bool block_is_uniform(int k);
op_result read_source_eprom();
op_result read_destination_eprom();
op_result blank_check_eprom();
op_result verify_eprom();
// The image's blocks sent to the destination, without the verification
// that program_eprom adds.
op_result write_eprom();
op_result program_eprom();
op_result copy_eprom();
op_result verify_eprom_copy();
op_result auto_eprom();
