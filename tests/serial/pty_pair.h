// A pseudo-terminal pair: the test holds the master, the code under test
// opens the slave by its path.
#pragma once

#include <fcntl.h>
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
};
