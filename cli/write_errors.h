// The system's reason for a failed write or close, as qx3 reports it: the
// errno the call left, EIO when a failure left none.
#pragma once

#include <cstdio>
#include <functional>

// 0 when work succeeds, else the errno it left (EIO when it left none).
int error_of(const std::function<bool()>& work);

// 0 when all the stream held reached its file, else the errno of the
// failed write.
int flush_error(std::FILE* stream);
