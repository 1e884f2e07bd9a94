// qx3sim: the simulated programming module on a pseudo-terminal (or a given
// tty), so that any serial client can talk to it. Prints the path a client
// opens, then serves on the real clock until SIGINT or SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

#include "platform/pc/tty_line.h"
#include "platform/serial_line.h"
#include "platform/shown_text.h"
#include "simulator/line_framing.h"
#include "simulator/module.h"
#include "simulator/pty_delays.h"
#include "simulator/pty_pacing.h"

namespace {

volatile sig_atomic_t stop_requested = 0;

void on_stop_signal(int) { stop_requested = 1; }

const char* const USAGE =
    "usage: qx3sim [--tty PATH] [--log FILE] [key=value ...]\n"
    "Serves the simulated ORMEK SYS QX3 module on a new pseudo-terminal (or on\n"
    "the tty PATH) and prints the path a client opens. Stops on SIGINT/SIGTERM.\n"
    "  --tty PATH   serve on this tty instead of a new pseudo-terminal\n"
    "  --log FILE   append every command received to FILE\n"
    "  --help       this text\n"
    "options:\n";

struct arguments {
  sim::options opts;
  std::string tty;
  std::string log;
};

// 0 to go on, otherwise the exit code.
int parse_arguments(int argc, char** argv, arguments& args) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::cout << USAGE << sim::OPTIONS_HELP;
      return -1;
    }
    if (arg == "--tty" || arg == "--log") {
      if (i + 1 >= argc) {
        std::cerr << "qx3sim: " << arg << " needs a path\n";
        return 2;
      }
      (arg == "--tty" ? args.tty : args.log) = argv[++i];
      continue;
    }
    std::optional<std::string> error;
    if (arg.rfind("--", 0) == 0) error = "argument inconnu";
    if (!error) error = sim::apply_option(args.opts, arg);
    if (error) {
      std::cerr << "qx3sim : valeur refus\xC3\xA9" "e \"" << platform::shown_text(arg) << "\" (" << platform::shown_text(*error)
                << ")\n(qx3sim --help liste les options)\n";
      return 2;
    }
  }
  return 0;
}

bool make_raw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::uint32_t rate_of(speed_t speed) {
  switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

// The rate and format the client has set on the line (a pseudo-terminal's
// settings are shared by both its sides; a real tty keeps the module's own).
sim::line_format client_format(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return sim::MODULE_FORMAT;
  static constexpr tcflag_t SIZES[] = {CS5, CS6, CS7, CS8};
  std::uint8_t lcr = 0;
  for (std::uint8_t i = 0; i < 4; ++i)
    if ((t.c_cflag & CSIZE) == SIZES[i]) lcr = i;
  if (t.c_cflag & CSTOPB) lcr |= 0x04;
  if (t.c_cflag & PARENB) {
    lcr |= 0x08;
    if (!(t.c_cflag & PARODD)) lcr |= 0x10;
    if (t.c_cflag & CMSPAR) lcr |= 0x20;
  }
  return {rate_of(cfgetospeed(&t)), lcr};
}

// The line the module serves: the fd it reads and writes, the path a client
// opens, and (for a pseudo-terminal) the client side held open so that the
// line does not hang up between clients, with a watch on the clients'
// closes.
struct served_line {
  int fd = -1;
  int held = -1;
  int closes = -1;
  std::string path;
};

bool open_line(const std::string& tty, served_line& line) {
  if (!tty.empty()) {
    // Refused for the same reasons, in the same words, as ORMEKDOS's ports.
    platform::tty_refusal refused = platform::tty_refusal::NONE;
    int exclusive = 0;
    line.fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (line.fd < 0) {
      refused = platform::refusal_of_open_error(errno);
    } else if (platform::is_own_terminal(line.fd)) {
      refused = platform::tty_refusal::OWN_TERMINAL;
    } else if (!isatty(line.fd)) {
      refused = platform::tty_refusal::NOT_A_TERMINAL;
    } else if (ioctl(line.fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
      refused = platform::tty_refusal::IN_USE;
    }
    if (refused != platform::tty_refusal::NONE) {
      std::cerr << "qx3sim: --tty " << platform::shown_text(tty) << " : " << platform::tty_refusal_text(refused) << "\n";
      if (line.fd >= 0) close(line.fd);
      line.fd = -1;
      return false;
    }
    make_raw(line.fd);
    line.path = tty;
    return true;
  }
  line.fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  const char* name = line.fd >= 0 && grantpt(line.fd) == 0 && unlockpt(line.fd) == 0
                         ? ptsname(line.fd)
                         : nullptr;
  if (name) line.held = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (!name || line.held < 0) {
    std::cerr << "qx3sim: cannot open a pseudo-terminal: " << std::strerror(errno) << "\n";
    return false;
  }
  make_raw(line.held);
  line.path = name;
  // A client that opened the line exclusively (TIOCEXCL, as ORMEKDOS does)
  // leaves it exclusive after it closes, since the held side keeps the
  // pseudo-terminal alive: without this watch the next client could not
  // open it.
  line.closes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (line.closes >= 0 && inotify_add_watch(line.closes, name, IN_CLOSE) < 0) {
    close(line.closes);
    line.closes = -1;
  }
  return true;
}

// After a client has closed the line, the next one may open it; whether
// one has.
bool release_exclusive(const served_line& line) {
  char events[4096];
  bool closed = false;
  while (read(line.closes, events, sizeof events) > 0) closed = true;
  if (closed) ioctl(line.held, TIOCNXCL);
  return closed;
}

platform::micros now_us() {
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<platform::micros>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
}

// Writes what the line takes of the writer's unsent bytes; false when the
// line is gone.
bool write_unsent(sim::line_writer& writer, int fd) {
  std::size_t done = 0;
  while (done < writer.unsent.size()) {
    ssize_t n = write(fd, writer.unsent.data() + done, writer.unsent.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  writer.unsent.erase(writer.unsent.begin(), writer.unsent.begin() + static_cast<std::ptrdiff_t>(done));
  return true;
}

int serve(sim::module& m, const served_line& line, std::ofstream* log, const sigset_t& unblocked,
          sim::host_delays delays) {
  std::uint64_t logged = 0;  // entries of the full log written so far
  std::string reported_error;
  sim::line_reader reader;
  sim::line_writer writer;
  sim::lateness_record lateness;
  while (!stop_requested) {
    // The module's bytes are written this long before their line time.
    const platform::micros lead = delays.out + lateness.typical(delays.wake);
    // A byte already due waits for the line to take it (POLLOUT); a later
    // one sets the time-out.
    timespec wait{};
    timespec* timeout = nullptr;
    platform::micros armed = 0;
    pollfd polled[2] = {{line.fd, POLLIN, 0}, {line.closes, POLLIN, 0}};
    pollfd& p = polled[0];
    if (!writer.unsent.empty()) {
      p.events |= POLLOUT;
    } else if (auto due = writer.next_time(m, lead)) {
      armed = *due;
      platform::micros now = now_us();
      if (armed <= now) {
        p.events |= POLLOUT;
      } else {
        wait.tv_sec = static_cast<time_t>((armed - now) / 1'000'000);
        wait.tv_nsec = static_cast<long>((armed - now) % 1'000'000 * 1000);
        timeout = &wait;
      }
    }
    int ready = ppoll(polled, line.closes >= 0 ? 2 : 1, timeout, &unblocked);
    if (ready < 0) {
      if (errno == EINTR) continue;
      std::perror("qx3sim: poll");
      return 1;
    }
    // Between clients, with nothing on its way either way, the host's
    // delays are measured again: its load changes over a long run.
    if ((polled[1].revents & POLLIN) && release_exclusive(line) && !(p.revents & POLLIN) && m.output().empty() &&
        writer.unsent.empty())
      delays = sim::measure_pty_delays(line.fd).value_or(delays);
    // The client may have changed the line's rate or format since the last
    // turn.
    const sim::line_format client = client_format(line.fd);
    if (p.revents & POLLIN) {
      std::uint8_t buffer[512];
      ssize_t n = read(line.fd, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        std::cerr << "qx3sim: the line " << platform::shown_text(line.path) << " hung up\n";
        return 1;
      }
      if (n > 0) reader.take(m, buffer, static_cast<std::size_t>(n), client, now_us(), delays.in);
    } else if (p.revents & (POLLHUP | POLLERR)) {
      std::cerr << "qx3sim: the line " << platform::shown_text(line.path) << " hung up\n";
      return 1;
    }
    // A wait that ended on its time-out tells how late the timer wakes
    // qx3sim to its write.
    const platform::micros now = now_us();
    if (ready == 0 && timeout && now >= armed) lateness.add(now - armed);
    writer.take_due(m, client, now, lead);
    if (!write_unsent(writer, line.fd)) {
      std::cerr << "qx3sim: cannot write to " << platform::shown_text(line.path) << ": " << std::strerror(errno)
                << "\n";
      return 1;
    }
    if (log) {
      const auto& entries = m.full_log();
      const std::uint64_t dropped = m.full_log_dropped();
      for (logged = std::max(logged, dropped); logged < dropped + entries.size(); ++logged)
        *log << entries[logged - dropped] << '\n';
      log->flush();
    }
    if (m.store_error() != reported_error) {
      reported_error = m.store_error();
      std::cerr << "qx3sim: " << platform::shown_text(reported_error) << "\n";
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  arguments args;
  if (int code = parse_arguments(argc, argv, args); code != 0) return code < 0 ? 0 : code;

  std::ofstream log;
  if (!args.log.empty()) {
    log.open(args.log, std::ios::app);
    if (!log) {
      std::cerr << "qx3sim: cannot open the log " << platform::shown_text(args.log) << ": " << std::strerror(errno)
                << "\n";
      return 2;
    }
  }
  std::unique_ptr<sim::module> m;
  if (auto error = sim::module::create(args.opts, m)) {
    std::cerr << "qx3sim: " << platform::shown_text(*error) << "\n";
    return 2;
  }
  served_line line;
  if (!open_line(args.tty, line)) return 1;

  // The stop signals stay blocked except inside ppoll(), so none is lost
  // between the test of the flag and the wait.
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  sigset_t stops, unblocked;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigprocmask(SIG_BLOCK, &stops, &unblocked);

  // The module's bytes leave at their microsecond; the kernel's default
  // timer slack would make each one late by up to 50 us.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  // On its own pseudo-terminal the host's delays are known from a scratch
  // pair; a tty it is given may be a real line, which has none of them.
  const sim::host_delays delays =
      args.tty.empty() ? sim::measure_pty_delays(-1).value_or(sim::host_delays{}) : sim::host_delays{};
  std::cout << platform::shown_text(line.path) << std::endl;
  int code = serve(*m, line, log.is_open() ? &log : nullptr, unblocked, delays);
  close(line.fd);
  if (line.held >= 0) close(line.held);
  if (line.closes >= 0) close(line.closes);
  return code;
}
