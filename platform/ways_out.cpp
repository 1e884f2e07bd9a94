// The signal table of every program, and what each way out by signal does.
#include "platform/ways_out.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/pc/tty_line.h"
#include "platform/terminal_signals.h"

namespace platform {
namespace {

// Signals whose default action ends the process and that no fault of the
// program raises (besides the real-time ones, taken as a range).
constexpr int ENDING[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                          SIGXCPU, SIGPWR,  SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT};
// Crashes: the action they had before (a sanitizer's report) or their
// default one (a core dump) follows the give-back.
constexpr int CRASHES[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction crash_actions_before[std::size(CRASHES)];

// How long an exit may still write once it has started.
constexpr long EXIT_LIMIT_US = 1'500'000;
// The code of an exit under way, or -1.
volatile sig_atomic_t exit_code = -1;

void give_back() {
  give_terminal_back_now();
  give_back_held_devices();
}

void set_action(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

// Takes the signal's default action now, unblocked, as if the program had
// never handled it.
void raise_with_default(int number) {
  set_action(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
}

[[noreturn]] void end_with(int number) {
  raise_with_default(number);
  _exit(128 + number);  // not reached: the default action has ended the process
}

void on_ending_signal(int number) {
  give_back();
  if (number == SIGALRM && exit_code >= 0) _exit(exit_code);
  end_with(number);
}

// A fault the processor raised comes again when the handler returns, now
// to the next action, with the faulting instruction in the core dump.
bool comes_again(int number, const siginfo_t* info) {
  bool fault = number == SIGSEGV || number == SIGBUS || number == SIGFPE || number == SIGILL;
  return fault && info != nullptr && info->si_code > 0;
}

void on_crash(int number, siginfo_t* info, void*) {
  int saved_errno = errno;
  give_back();
  for (std::size_t i = 0; i < std::size(CRASHES); ++i) {
    if (CRASHES[i] != number) continue;
    struct sigaction next = crash_actions_before[i];
    bool handled = (next.sa_flags & SA_SIGINFO) != 0 || (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN);
    if (!handled) {
      next = {};
      next.sa_handler = SIG_DFL;
    }
    sigaction(number, &next, nullptr);
  }
  errno = saved_errno;
  // Blocked while its handler runs, a signal raised here comes once the
  // handler returns.
  if (!comes_again(number, info)) raise(number);
}

void install_stop_handler();

void on_stop(int) {
  int saved_errno = errno;
  leave_terminal_for_stop();
  raise_with_default(SIGTSTP);
  // Continued: SIGCONT, blocked here, takes the terminal back on return. A
  // process group that no shell watches (orphaned) is not stopped at all,
  // and takes the terminal back at once.
  sigset_t pending;
  if (sigpending(&pending) != 0 || !sigismember(&pending, SIGCONT)) take_terminal_back_after_stop();
  install_stop_handler();
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  take_terminal_back_after_stop();
  errno = saved_errno;
}

// Every handler runs with every way out blocked, so that none interrupts
// another half-way through the give-back.
void block_ways_out(sigset_t& mask) {
  sigemptyset(&mask);
  for (int number : ENDING) sigaddset(&mask, number);
  for (int number : CRASHES) sigaddset(&mask, number);
  sigaddset(&mask, SIGTSTP);
  sigaddset(&mask, SIGCONT);
}

void handle_ending(int number, bool even_if_ignored) {
  struct sigaction before {};
  sigaction(number, nullptr, &before);
  if (before.sa_handler == SIG_IGN && !even_if_ignored) return;
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  block_ways_out(action.sa_mask);
  sigaction(number, &action, nullptr);
}

void install_stop_handler() {
  struct sigaction stop {};
  stop.sa_handler = on_stop;
  block_ways_out(stop.sa_mask);
  sigdelset(&stop.sa_mask, SIGTSTP);
  sigaction(SIGTSTP, &stop, nullptr);
}

}  // namespace

void set_up_ways_out() {
  static bool done = false;
  if (done) return;
  done = true;
  set_action(SIGPIPE, SIG_IGN);
  set_action(SIGXFSZ, SIG_IGN);
  for (int number : ENDING) handle_ending(number, false);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) handle_ending(number, false);

  struct sigaction crash {};
  crash.sa_sigaction = on_crash;
  crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
  block_ways_out(crash.sa_mask);
  for (std::size_t i = 0; i < std::size(CRASHES); ++i) sigaction(CRASHES[i], &crash, &crash_actions_before[i]);

  struct sigaction stop {};
  sigaction(SIGTSTP, nullptr, &stop);
  if (stop.sa_handler != SIG_IGN) install_stop_handler();
  struct sigaction resume {};
  resume.sa_handler = on_continue;
  resume.sa_flags = SA_RESTART;
  block_ways_out(resume.sa_mask);
  sigdelset(&resume.sa_mask, SIGCONT);
  sigaction(SIGCONT, &resume, nullptr);
}

void end_as_hang_up() {
  give_back();
  end_with(SIGHUP);
}

void bound_exit_time(int code) {
  exit_code = code;
  handle_ending(SIGALRM, true);
  itimerval limit{};
  limit.it_value.tv_sec = EXIT_LIMIT_US / 1'000'000;
  limit.it_value.tv_usec = EXIT_LIMIT_US % 1'000'000;
  setitimer(ITIMER_REAL, &limit, nullptr);
}

}  // namespace platform
