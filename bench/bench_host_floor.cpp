// What an echoed byte on a pseudo-terminal costs this host at the least:
// a loop that does nothing but what the exchange needs (write the byte,
// sleep until the echo, read it) against a peer that echoes each byte one
// byte time after it reads it, as qx3sim does. Its CPU share is the floor
// under the CPU rows of the programs on qx3sim: a sleep and a wake-up per
// byte are the protocol's, their price is the host's.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/bench_support.h"

namespace {

constexpr int BYTES = 4000;
constexpr long BYTE_TIME_NS = 1'041'667;  // 10 bits at 9600 bit/s
constexpr int RUNS = 3;

[[noreturn]] void echo_after_a_byte_time(int master) {
  unsigned char byte;
  while (read(master, &byte, 1) == 1) {
    timespec wait{0, BYTE_TIME_NS};
    nanosleep(&wait, nullptr);
    if (write(master, &byte, 1) != 1) break;
  }
  _exit(0);
}

// The CPU share of wall time of BYTES echoed bytes, or a negative value
// when the pseudo-terminal could not be set up.
double echo_loop_cpu_share() {
  int master = -1, slave = -1;
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return -1;
  const pid_t peer = fork();
  if (peer == 0) {
    close(slave);
    echo_after_a_byte_time(master);
  }
  close(master);
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  const int watch = epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN | EPOLLET;
  epoll_ctl(watch, EPOLL_CTL_ADD, slave, &event);
  const double wall0 = bench::wall_seconds();
  const double cpu0 = bench::cpu_seconds();
  bool ok = peer > 0;
  for (int i = 0; ok && i < BYTES; ++i) {
    const unsigned char byte = static_cast<unsigned char>(i);
    ok = write(slave, &byte, 1) == 1;
    for (bool echoed = false; ok && !echoed;) {
      epoll_event got;
      const timespec limit{5, 0};
      ok = epoll_pwait2(watch, &got, 1, &limit, nullptr) > 0;
      unsigned char in[64];
      echoed = read(slave, in, sizeof in) > 0;
    }
  }
  const double share = 100.0 * (bench::cpu_seconds() - cpu0) / (bench::wall_seconds() - wall0);
  close(watch);
  close(slave);
  if (peer > 0) {
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
  }
  return ok ? share : -1;
}

}  // namespace

int main() {
  std::vector<double> shares;
  for (int i = 0; i < RUNS; ++i) shares.push_back(echo_loop_cpu_share());
  const double share = bench::median(shares);
  char value[64];
  std::snprintf(value, sizeof value, share < 0 ? "not measured" : "%.2f %%", share);
  bench::reference_row("bare echo loop on a pseudo-terminal, CPU", value);
  return 0;
}
