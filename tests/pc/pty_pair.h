// A pseudo-terminal pair: the test holds the master, the code under test
// opens the slave by its path.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

struct pty_pair {
  int master = -1;
  std::string slave_path;

  pty_pair() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave_path = ptsname(master);
  }
  ~pty_pair() { close_master(); }
  pty_pair(const pty_pair&) = delete;
  pty_pair& operator=(const pty_pair&) = delete;

  void close_master() {
    if (master >= 0) close(master);
    master = -1;
  }

  // What the master end reads, up to count bytes, while each wait for the
  // next bytes lasts at most limit_ms (only a fault waits that long).
  std::string read_master(std::size_t count, int limit_ms = 30'000) const {
    std::string got;
    while (got.size() < count) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, limit_ms) <= 0) break;
      char buffer[256];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
};
