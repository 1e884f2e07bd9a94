// A child process on a fresh pseudo-terminal of 80x25, the size the
// program's screen needs: how the tests run it as in a terminal window.
#pragma once

#include <pty.h>
#include <sys/types.h>

namespace test_support {

// fork() with the child's standard streams on a new pseudo-terminal; the
// parent gets its master side. Returns what fork() returns.
inline pid_t fork_on_terminal(int& master) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  return forkpty(&master, nullptr, nullptr, &size);
}

}  // namespace test_support
