// The terminal front end on the user's tty: raw mode, the alternate
// screen, the frame renderer's output, the key decoder's input, and the
// terminal given back on every way out.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string>

#include "platform/console.h"
#include "platform/glyphs.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_render.h"

namespace platform {
namespace {

// Alternate screen, no autowrap (so the last cell never scrolls), cursor on.
constexpr char TAKE_SEQUENCE[] = "\x1b[?1049h\x1b[?7l\x1b[?25h";
// The alternate screen is cleared before it is left: some terminals (tmux
// after a resize) would otherwise show its last rows on the normal screen.
constexpr char RESTORE_SEQUENCE[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
// Ways out by signal. The first three end the program; from FIRST_CRASH on
// they are crashes, after which the signal's own action (a core dump, a
// sanitizer's report) still follows.
constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t SIGNAL_COUNT = std::size(SIGNALS);
constexpr std::size_t FIRST_CRASH = 3;

// Written by the signal handlers, so plain globals of async-safe types.
volatile sig_atomic_t taken = 0;
termios saved_termios;
int resize_pipe[2] = {-1, -1};
struct sigaction old_actions[SIGNAL_COUNT];
// The request that gives the terminal back the size it had at start, sent
// on the way out when the start asked for 80x25 and the size changed.
char size_back[32];
std::size_t size_back_length = 0;
volatile sig_atomic_t size_changed = 0;

// Writes every byte unless the terminal stays blocked (XOFF, a full pty)
// for max_waits polls of 100 ms; a negative max_waits waits as long as it
// takes.
void write_all(int fd, const char* bytes, std::size_t count, int max_waits = -1) {
  while (count > 0) {
    ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (max_waits == 0) return;
      if (max_waits > 0) --max_waits;
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, 100);
      continue;
    }
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: only write(), poll() and tcsetattr(). A crash must
// not hang on a blocked terminal, so the wait is bounded to a second.
void restore_tty() {
  write_all(STDOUT_FILENO, RESTORE_SEQUENCE, sizeof RESTORE_SEQUENCE - 1, 10);
  if (size_changed) write_all(STDOUT_FILENO, size_back, size_back_length, 10);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

void on_fatal_signal(int number, siginfo_t* info, void*) {
  int saved_errno = errno;
  if (taken) {
    taken = 0;
    restore_tty();
  }
  // A crash goes on to the handler it had before the terminal was taken
  // (a sanitizer's); otherwise the default action ends the program.
  for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
    if (SIGNALS[i] != number) continue;
    struct sigaction next = old_actions[i];
    bool handled = (next.sa_flags & SA_SIGINFO) != 0 || (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN);
    if (i < FIRST_CRASH || !handled) {
      next = {};
      next.sa_handler = SIG_DFL;
    }
    sigaction(number, &next, nullptr);
  }
  errno = saved_errno;
  // A fault raised by the processor comes again when the handler returns,
  // now to that action, with the faulting instruction in the core dump;
  // a signal sent by kill() or raise() has to be sent again.
  if (info == nullptr || info->si_code <= 0) raise(number);
}

void on_resize(int) {
  int saved_errno = errno;
  char byte = 1;
  if (resize_pipe[1] >= 0) (void)!::write(resize_pipe[1], &byte, 1);
  errno = saved_errno;
}

struct front_end;
front_end* active = nullptr;

class terminal_input : public host_source {
 public:
  explicit terminal_input(terminal_keys& keys) : keys_(keys) {}
  int fd() const override { return STDIN_FILENO; }
  source_read on_readable() override;

 private:
  terminal_keys& keys_;
};

class resize_source : public host_source {
 public:
  int fd() const override { return resize_pipe[0]; }
  source_read on_readable() override;
};

// The terminal's size; 0 x 0 when unknown (some pseudo-terminals).
winsize terminal_size() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return winsize{};
  return size;
}

bool fits(const winsize& size) {
  return size.ws_col == 0 || (size.ws_col >= SCREEN_COLUMNS && size.ws_row >= SCREEN_ROWS);
}

// How long the start waits for a terminal to follow the size request.
constexpr int SIZE_REQUEST_WAIT_MS = 250;

struct front_end {
  frame_renderer renderer;
  terminal_keys keys{[this](int code) { take_key(code); }};
  terminal_input input{keys};
  resize_source resize;
  struct sigaction old_winch;
  bool too_small = false;
  winsize start_size{};
  std::uint64_t flushed_generation = 0;
  bool dirty = true;

  // While the notice hides the screen a key would act unseen: it is
  // dropped, with a bell (once for an extended key's two codes).
  void take_key(int code) {
    if (!too_small)
      push_key(code);
    else if (code != 0)
      write_all(STDOUT_FILENO, "\a", 1);
  }

  // A terminal smaller than 80x25 at start is asked once to grow to it
  // (xterm's window size request, which many terminals ignore), and given
  // a moment to do so before the notice shows.
  void ask_for_room() {
    start_size = terminal_size();
    if (fits(start_size)) return;
    char request[32];
    int length = std::snprintf(request, sizeof request, "\x1b[8;%d;%dt", std::max<int>(start_size.ws_row, SCREEN_ROWS),
                               std::max<int>(start_size.ws_col, SCREEN_COLUMNS));
    write_all(STDOUT_FILENO, request, static_cast<std::size_t>(length));
    int back = std::snprintf(size_back, sizeof size_back, "\x1b[8;%d;%dt", start_size.ws_row, start_size.ws_col);
    size_back_length = static_cast<std::size_t>(back);
    pollfd resized{resize_pipe[0], POLLIN, 0};
    ::poll(&resized, 1, SIZE_REQUEST_WAIT_MS);
  }

  void check_size() {
    winsize size = terminal_size();
    too_small = !fits(size);
    size_changed = size_back_length > 0 && (size.ws_col != start_size.ws_col || size.ws_row != start_size.ws_row);
    if (too_small) {
      std::string notice = renderer.render_notice(size.ws_col, size.ws_row);
      write_all(STDOUT_FILENO, notice.data(), notice.size());
    }
    renderer.invalidate();
    dirty = true;
  }

  void flush() {
    if (too_small) return;
    if (!dirty && screen_generation() == flushed_generation) return;
    flushed_generation = screen_generation();
    dirty = false;
    std::string bytes = renderer.render();
    if (!bytes.empty()) write_all(STDOUT_FILENO, bytes.data(), bytes.size());
  }
};

// Whether the terminal holds keys not read yet. The terminal's reads
// block, so the next read is made only when there is something to read.
source_read keys_left() {
  int count = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &count) == 0 && count > 0 ? source_read::MORE_LEFT : source_read::DRAINED;
}

source_read terminal_input::on_readable() {
  char bytes[256];
  ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
  if (n > 0) {
    keys_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), now_us());
    return static_cast<std::size_t>(n) < sizeof bytes ? source_read::DRAINED : keys_left();
  }
  if (n < 0 && errno == EINTR) return keys_left();
  if (n < 0 && errno == EAGAIN) return source_read::DRAINED;
  // The terminal is gone: no key can ever come.
  exit_program(1);
}

source_read resize_source::on_readable() {
  char bytes[64];
  while (::read(resize_pipe[0], bytes, sizeof bytes) > 0) {
  }
  if (active) {
    active->check_size();
    active->flush();
  }
  return source_read::DRAINED;
}

std::terminate_handler previous_terminate = nullptr;

// std::terminate can be reached from anywhere, heap and locks in any
// state: only the signal-safe restore.
void release_then_terminate() {
  if (taken) {
    taken = 0;
    restore_tty();
  }
  if (previous_terminate) previous_terminate();
  std::abort();
}

void install_exit_guards() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(release_terminal);
  previous_terminate = std::set_terminate(release_then_terminate);
}

}  // namespace

bool take_terminal() {
  if (taken) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) return false;
  if (resize_pipe[0] < 0 && pipe2(resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  install_exit_guards();

  termios raw = saved_termios;
  cfmakeraw(&raw);
  // Ctrl+C still ends the program (restoring the terminal); the other
  // signal keys are off, so that nothing stops it with the tty raw.
  raw.c_lflag |= ISIG;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  active = new front_end();
  taken = 1;

  struct sigaction fatal {};
  fatal.sa_sigaction = on_fatal_signal;
  fatal.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&fatal.sa_mask);
  for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) sigaction(SIGNALS[i], &fatal, &old_actions[i]);
  struct sigaction winch {};
  winch.sa_handler = on_resize;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &active->old_winch);

  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  write_all(STDOUT_FILENO, TAKE_SEQUENCE, sizeof TAKE_SEQUENCE - 1);
  add_host_source(&active->input);
  add_host_source(&active->resize);
  active->ask_for_room();
  active->check_size();
  active->flush();
  return true;
}

void release_terminal() {
  if (!taken) return;
  restore_tty();
  taken = 0;
  size_changed = 0;
  size_back_length = 0;
  if (!active) return;
  remove_host_source(&active->input);
  remove_host_source(&active->resize);
  for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) sigaction(SIGNALS[i], &old_actions[i], nullptr);
  sigaction(SIGWINCH, &active->old_winch, nullptr);
  delete active;
  active = nullptr;
}

bool terminal_taken() { return taken != 0; }

void release_terminal_keeping_text() {
  if (!taken) return;
  release_terminal();
  std::string text;
  for (int y = 1; y <= screen_cursor_row(); ++y) {
    std::string row;
    for (int x = 1; x <= SCREEN_COLUMNS; ++x) row += glyph_utf8(screen_cell(x, y).ch);
    row.erase(row.find_last_not_of(' ') + 1);
    text += row + "\n";
  }
  if (text.find_first_not_of('\n') == std::string::npos) return;
  write_all(STDOUT_FILENO, text.data(), text.size());
}

void flush_terminal() {
  if (taken && active) active->flush();
}

}  // namespace platform
