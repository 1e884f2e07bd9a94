// A process out of file descriptors (its own limit, ulimit -n, or the
// system's): told as such, since every open then fails, whatever it names.
#pragma once

namespace platform {

// True for the errno of a call that found no free descriptor.
bool is_descriptor_limit(int error_number);

// The reason as the programs tell it (UTF-8), with what fixes it; the same
// in English for a program that speaks it.
extern const char* const DESCRIPTOR_LIMIT_TEXT;
extern const char* const DESCRIPTOR_LIMIT_ENGLISH;

}  // namespace platform
