// An echo loop across a scratch pseudo-terminal pair, played the other way
// round: a thread of this process is the client, echoing each byte at
// once; the measure is qx3sim, which takes the byte, sleeps a frame on a
// timer and sends the next, as it does for a client's echoed byte. Each
// step is timed on the monotonic clock, shared by both threads.
#include "simulator/pty_delays.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace sim {
namespace {

constexpr int SAMPLES = 31;
// A byte that has not crossed by then never will: the measure gives up.
constexpr long CROSSING_LIMIT_US = 100'000;

platform::micros clock_us() {
  return static_cast<platform::micros>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

struct scratch_pair {
  int master = -1;
  int slave = -1;
  scratch_pair() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const char* name = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    if (name) slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (slave >= 0 && tcgetattr(slave, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(slave, TCSANOW, &t);
    }
  }
  ~scratch_pair() {
    hang_up();
    if (slave >= 0) close(slave);
  }
  // The terminal side hangs up: its client stops waiting.
  void hang_up() {
    if (master >= 0) close(master);
    master = -1;
  }
  scratch_pair(const scratch_pair&) = delete;
  scratch_pair& operator=(const scratch_pair&) = delete;
};

enum class wait_end { READY, TIMED_OUT, INTERRUPTED };

// Waits for fd to have a byte, unless interrupt has one first.
wait_end wait_for(int fd, int interrupt, long timeout_us) {
  pollfd polled[2] = {{fd, POLLIN, 0}, {interrupt, POLLIN, 0}};
  const timespec timeout{timeout_us / 1'000'000, timeout_us % 1'000'000 * 1000};
  const int ready = ppoll(polled, 2, &timeout, nullptr);
  if (ready < 0 || (polled[1].revents & POLLIN)) return wait_end::INTERRUPTED;
  if (ready == 0) return wait_end::TIMED_OUT;
  return polled[0].revents & POLLIN ? wait_end::READY : wait_end::INTERRUPTED;
}

// What the client thread saw of each byte: when it woke with it, and when
// it wrote the echo.
struct client_times {
  std::array<platform::micros, SAMPLES> woken{};
  std::array<platform::micros, SAMPLES> echoed{};
};

// Echoes until the line hangs up, or is silent for too long.
void echo_client(int fd, client_times& times) {
  for (int i = 0; i < SAMPLES; ++i) {
    if (wait_for(fd, -1, CROSSING_LIMIT_US) != wait_end::READY) return;
    const platform::micros woken = clock_us();
    std::uint8_t byte = 0;
    if (read(fd, &byte, 1) != 1) return;
    times.woken[static_cast<std::size_t>(i)] = woken;
    times.echoed[static_cast<std::size_t>(i)] = clock_us();
    if (write(fd, &byte, 1) != 1) return;
  }
}

// The module's side of the loop; the times it sent each byte, woke with its
// echo, and how late its timer woke before the next; false when cut short.
struct module_times {
  std::vector<platform::micros> sent, woken, late;
};

bool echo_module(int fd, int interrupt, module_times& times) {
  const std::uint8_t byte = 0x55;
  for (int i = 0; i < SAMPLES; ++i) {
    times.sent.push_back(clock_us());
    if (write(fd, &byte, 1) != 1 || wait_for(fd, interrupt, CROSSING_LIMIT_US) != wait_end::READY) return false;
    times.woken.push_back(clock_us());
    std::uint8_t echo = 0;
    if (read(fd, &echo, 1) != 1) return false;
    const platform::micros asked = clock_us() + platform::byte_time_us(MODULE_FORMAT.baud);
    if (wait_for(fd, interrupt, static_cast<long>(platform::byte_time_us(MODULE_FORMAT.baud))) !=
        wait_end::TIMED_OUT)
      return false;
    const platform::micros awake = clock_us();
    times.late.push_back(awake > asked ? awake - asked : 0);
  }
  return true;
}

platform::micros since(platform::micros later, platform::micros earlier) { return later > earlier ? later - earlier : 0; }

}  // namespace

std::optional<host_delays> measure_pty_delays(int interrupt) {
  scratch_pair pair;
  if (pair.slave < 0) return std::nullopt;
  client_times client;
  module_times module;
  std::thread peer(echo_client, pair.slave, std::ref(client));
  const bool done = echo_module(pair.master, interrupt, module);
  pair.hang_up();
  peer.join();
  if (!done) return std::nullopt;
  std::vector<platform::micros> ins, outs;
  for (std::size_t i = 0; i < SAMPLES; ++i) {
    ins.push_back(since(module.woken[i], client.echoed[i]));
    outs.push_back(since(client.woken[i], module.sent[i]));
  }
  return host_delays{typical_delay(ins), typical_delay(outs), typical_delay(module.late)};
}

}  // namespace sim
