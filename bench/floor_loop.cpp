// What the host charges at the least for the exchanges a program has with
// the module on a tty: loops that do nothing but what the exchange needs,
// against the same qx3sim the programs talk to. Run under the phase
// counter, like the programs, so that each phase of a program is judged
// against the same phase done bare.
//
// Usage: floor_loop echo|stream|batched TTY COUNT [until-stopped]
//   echo     sends COUNT bytes, each once the last one's echo has come
//            (write, wait on epoll, read);
//   stream   has the module send a COUNT-byte EPROM read and wakes for
//            every byte (wait on epoll, read);
//   batched  the same read, woken once per 8 ms (sleep, read).
// until-stopped repeats that until SIGTERM comes, and then ends as a run
// to its end does: the floor runs beside a program for as long as it runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr long BATCH_NS = 8'000'000;
// Naps with nothing come after which a stream is taken as lost (5 s, as a
// wait on epoll gives up), so that a lost byte fails the run, not hangs it.
constexpr long SILENT_NAPS = 5'000'000'000 / BATCH_NS;

volatile sig_atomic_t stopped = 0;

void stop(int) { stopped = 1; }

struct line {
  int fd = -1;
  int watch = -1;
};

bool open_line(const char* path, line& l) {
  l.fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (l.fd < 0) return false;
  termios raw{};
  if (tcgetattr(l.fd, &raw) != 0) return false;
  cfmakeraw(&raw);
  cfsetispeed(&raw, B9600);
  cfsetospeed(&raw, B9600);
  if (tcsetattr(l.fd, TCSANOW, &raw) != 0) return false;
  l.watch = epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN | EPOLLET;
  return epoll_ctl(l.watch, EPOLL_CTL_ADD, l.fd, &event) == 0;
}

// Reads what has come, after waiting on epoll when wait is set; the count
// read, or -1 when nothing came within 5 s.
long take(const line& l, bool wait) {
  if (wait) {
    epoll_event got;
    const timespec limit{5, 0};
    if (epoll_pwait2(l.watch, &got, 1, &limit, nullptr) <= 0) return stopped ? 0 : -1;
  }
  unsigned char in[4096];
  const ssize_t n = read(l.fd, in, sizeof in);
  return n > 0 ? n : 0;
}

// Sends the byte and waits for its echo; the count read with it (the echo
// and any bytes that came right after it), or -1.
long exchange(const line& l, unsigned char byte) {
  if (write(l.fd, &byte, 1) != 1) return -1;
  long got = 0;
  while (got == 0 && !stopped) {
    got = take(l, true);
    if (got < 0) return -1;
  }
  return got;
}

bool echo(const line& l, long count) {
  for (long i = 0; i < count && !stopped; ++i)
    if (exchange(l, 'z') < 0) return false;
  return true;
}

// The module's source EPROM read of count bytes, then its sum and "OK".
bool stream(const line& l, long count, bool batched) {
  const unsigned char command[] = {'X', 'r', static_cast<unsigned char>(count >> 8),
                                   static_cast<unsigned char>(count & 0xFF)};
  // A floor woken late for the last echo reads the first bytes of the
  // stream with it: they count, or the run would wait for them in vain.
  long received = 0;
  for (unsigned char c : command) {
    const long got = exchange(l, c);
    if (got < 0) return false;
    received += got > 0 ? got - 1 : 0;
  }
  const long expected = count + 3;
  for (long silent = 0; received < expected && !stopped;) {
    if (batched) {
      const timespec nap{0, BATCH_NS};
      nanosleep(&nap, nullptr);
    }
    const long got = take(l, !batched);
    silent = got > 0 ? 0 : silent + 1;
    if (got < 0 || silent > SILENT_NAPS) return false;
    received += got;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool until_stopped = argc == 5 && std::string(argv[4]) == "until-stopped";
  if (argc != 4 && !until_stopped) {
    std::fprintf(stderr, "usage: floor_loop echo|stream|batched TTY COUNT [until-stopped]\n");
    return 2;
  }
  struct sigaction on_term{};
  on_term.sa_handler = stop;
  sigaction(SIGTERM, &on_term, nullptr);
  const std::string mode = argv[1];
  const long count = std::strtol(argv[3], nullptr, 10);
  line l;
  if (!open_line(argv[2], l)) {
    std::fprintf(stderr, "floor_loop: cannot use %s\n", argv[2]);
    return 1;
  }
  bool ok = true;
  do {
    if (mode == "echo") ok = echo(l, count);
    else if (mode == "stream" || mode == "batched") ok = stream(l, count, mode == "batched");
    else ok = false;
  } while (ok && until_stopped && !stopped);
  close(l.watch);
  close(l.fd);
  return ok ? 0 : 1;
}
