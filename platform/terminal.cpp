// The terminal front end on the user's tty: raw mode, the alternate
// screen, the frame renderer's output, the key decoder's input, and the
// terminal given back on every way out.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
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
#include "platform/terminal_signals.h"
#include "platform/ways_out.h"

namespace platform {
namespace {

// Alternate screen, no autowrap (so the last cell never scrolls), cursor on.
constexpr char TAKE_SEQUENCE[] = "\x1b[?1049h\x1b[?7l\x1b[?25h";
// The alternate screen is cleared before it is left: some terminals (tmux
// after a resize) would otherwise show its last rows on the normal screen.
constexpr char RESTORE_SEQUENCE[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
// How long a way out may wait for a terminal that has stopped reading;
// what it has not taken by then is dropped.
constexpr long RESTORE_LIMIT_MS = 1000;

// Written by the signal handlers, so plain globals of async-safe types.
enum : sig_atomic_t { NOT_TAKEN, TAKEN, GIVING_BACK };
volatile sig_atomic_t taken = NOT_TAKEN;
termios saved_termios;
termios raw_termios;
// The terminal opened again for output, non-blocking: a description of our
// own, so that the shell's is left as it was. Where it cannot be opened
// again, standard output itself.
int out_fd = -1;
int resize_pipe[2] = {-1, -1};
// The request that gives the terminal back the size it had at start, sent
// on the way out when the start asked for 80x25 and the size changed.
char size_back[32];
std::size_t size_back_length = 0;
volatile sig_atomic_t size_changed = 0;

long monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1'000'000L;
}

// Writes what the terminal takes without waiting; the count written.
std::size_t write_now(const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(out_fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Writes every byte unless the terminal stays blocked (XOFF, a full pty)
// until deadline_ms. Async-signal-safe: only write(), poll() and the clock.
void write_until(long deadline_ms, const char* bytes, std::size_t count) {
  for (;;) {
    std::size_t done = write_now(bytes, count);
    bytes += done;
    count -= done;
    long left = deadline_ms - monotonic_ms();
    if (count == 0 || left <= 0 || (errno != EAGAIN && done == 0)) return;
    pollfd out{out_fd, POLLOUT, 0};
    ::poll(&out, 1, static_cast<int>(left));
  }
}

// Async-signal-safe. The modes come back first, so that they are back even
// if the terminal never takes the sequences that leave the screen.
void restore_tty(bool size_too) {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
  long deadline = monotonic_ms() + RESTORE_LIMIT_MS;
  write_until(deadline, RESTORE_SEQUENCE, sizeof RESTORE_SEQUENCE - 1);
  if (size_too && size_changed) write_until(deadline, size_back, size_back_length);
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
  // What the terminal has not taken yet of the last bytes sent. Nothing
  // more is drawn until it has, so a terminal that stops reading holds
  // neither the machine nor more than a frame of memory.
  std::string pending;

  void send(std::string_view bytes) {
    if (!send_pending()) return;
    pending = bytes.substr(write_now(bytes.data(), bytes.size()));
  }

  bool send_pending() {
    pending.erase(0, write_now(pending.data(), pending.size()));
    return pending.empty();
  }

  // While the notice hides the screen a key would act unseen: it is
  // dropped, with a bell (once for an extended key's two codes).
  void take_key(int code) {
    if (!too_small)
      push_key(code);
    else if (code != 0)
      send("\a");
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
    send(std::string_view(request, static_cast<std::size_t>(length)));
    int back = std::snprintf(size_back, sizeof size_back, "\x1b[8;%d;%dt", start_size.ws_row, start_size.ws_col);
    size_back_length = static_cast<std::size_t>(back);
    pollfd resized{resize_pipe[0], POLLIN, 0};
    ::poll(&resized, 1, SIZE_REQUEST_WAIT_MS);
  }

  void check_size() {
    winsize size = terminal_size();
    too_small = !fits(size);
    size_changed = size_back_length > 0 && (size.ws_col != start_size.ws_col || size.ws_row != start_size.ws_row);
    // Whatever was still owed is overdrawn whole.
    pending.clear();
    if (too_small) send(renderer.render_notice(size.ws_col, size.ws_row));
    renderer.invalidate();
    dirty = true;
  }

  void flush() {
    if (!send_pending() || too_small) return;
    if (!dirty && screen_generation() == flushed_generation) return;
    flushed_generation = screen_generation();
    dirty = false;
    send(renderer.render());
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
  end_as_hang_up();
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

// A description of the terminal of our own, for writes that never block.
int open_output() {
  struct stat terminal {};
  if (fstat(STDOUT_FILENO, &terminal) != 0) return STDOUT_FILENO;
  char name[64] = "/proc/self/fd/1";
  for (int tries = 0; tries < 2; ++tries) {
    if (tries == 1 && ttyname_r(STDOUT_FILENO, name, sizeof name) != 0) break;
    int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (fd >= 0 && fstat(fd, &opened) == 0 && opened.st_rdev == terminal.st_rdev) return fd;
    if (fd >= 0) ::close(fd);
  }
  return STDOUT_FILENO;
}

std::terminate_handler previous_terminate = nullptr;

// std::terminate can be reached from anywhere, heap and locks in any
// state: only the signal-safe restore.
void release_then_terminate() {
  give_terminal_back_now();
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
  if (taken == TAKEN) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) return false;
  if (resize_pipe[0] < 0 && pipe2(resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  if (out_fd < 0) out_fd = open_output();
  install_exit_guards();
  set_up_ways_out();

  raw_termios = saved_termios;
  cfmakeraw(&raw_termios);
  // Ctrl+C still ends the program (restoring the terminal); the other
  // signal keys are off: Ctrl+\ and Ctrl+Z are keys like any other.
  raw_termios.c_lflag |= ISIG;
  raw_termios.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw_termios.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw_termios.c_cc[VMIN] = 1;
  raw_termios.c_cc[VTIME] = 0;
  active = new front_end();
  taken = TAKEN;

  struct sigaction winch {};
  winch.sa_handler = on_resize;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &active->old_winch);

  tcsetattr(STDIN_FILENO, TCSANOW, &raw_termios);
  active->send(TAKE_SEQUENCE);
  add_host_source(&active->input);
  add_host_source(&active->resize);
  active->ask_for_room();
  active->check_size();
  active->flush();
  return true;
}

void release_terminal() {
  if (taken != TAKEN) return;
  taken = GIVING_BACK;
  restore_tty(true);
  taken = NOT_TAKEN;
  size_changed = 0;
  size_back_length = 0;
  if (!active) return;
  remove_host_source(&active->input);
  remove_host_source(&active->resize);
  sigaction(SIGWINCH, &active->old_winch, nullptr);
  delete active;
  active = nullptr;
}

bool terminal_taken() { return taken == TAKEN; }

void release_terminal_keeping_text() {
  if (taken != TAKEN) return;
  release_terminal();
  std::string text;
  for (int y = 1; y <= screen_cursor_row(); ++y) {
    std::string row;
    for (int x = 1; x <= SCREEN_COLUMNS; ++x) row += glyph_utf8(screen_cell(x, y).ch);
    row.erase(row.find_last_not_of(' ') + 1);
    text += row + "\n";
  }
  if (text.find_first_not_of('\n') == std::string::npos) return;
  write_until(monotonic_ms() + RESTORE_LIMIT_MS, text.data(), text.size());
}

void flush_terminal() {
  if (taken == TAKEN && active) active->flush();
}

void give_terminal_back_now() {
  // Interrupting a give-back under way: its writes have had their time.
  if (taken == GIVING_BACK) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
  if (taken != TAKEN) return;
  taken = GIVING_BACK;
  restore_tty(true);
}

void leave_terminal_for_stop() {
  if (taken == TAKEN) restore_tty(false);
}

void take_terminal_back_after_stop() {
  if (taken != TAKEN) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_termios);
  write_until(monotonic_ms() + RESTORE_LIMIT_MS, TAKE_SEQUENCE, sizeof TAKE_SEQUENCE - 1);
  // The resize source draws the whole screen again, at the size found now.
  on_resize(SIGCONT);
}

}  // namespace platform
