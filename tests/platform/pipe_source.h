// A pipe as a host source: what a terminal or a serial tty looks like to
// the machine's watch.
#pragma once

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "platform/machine.h"

namespace platform {

// What a source leaves in its descriptor after a read.
inline source_read left_in(int fd) {
  int left = 0;
  return ioctl(fd, FIONREAD, &left) == 0 && left > 0 ? source_read::MORE_LEFT : source_read::DRAINED;
}

struct pipe_source : host_source {
  int ends[2] = {-1, -1};
  std::string got;
  bool remove_self = false;
  pipe_source() { EXPECT_EQ(pipe(ends), 0); }
  ~pipe_source() override {
    close(ends[0]);
    close(ends[1]);
  }
  int fd() const override { return ends[0]; }
  source_read on_readable() override {
    char buffer[16];
    ssize_t n = read(ends[0], buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    if (remove_self) remove_host_source(this);
    return left_in(ends[0]);
  }
};

}  // namespace platform
