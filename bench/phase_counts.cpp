// Loaded with LD_PRELOAD into a program a benchmark runs on a serial line:
// splits its time on the line (the tty PHASE_COUNTS_LINE names) into
// phases and counts, per phase, what it cost. A phase is echoed while each
// byte the program sends is answered before the next, streamed once 16
// bytes have come since the last one sent; a silence of more than 9 ms on
// the line (a pause, the module at work) belongs to neither. At exit it
// writes to the file PHASE_COUNTS_FILE one line per phase kind:
//   KIND wall_s cpu_s wake_ups bytes_in bytes_out clock_reads allocations system_calls
// "idle wall_s" for the silences, and one line per stretch of a phase (at
// most a second long) on the host's monotonic clock, so that a floor run
// beside the program can be read over the same stretches:
//   stretch KIND start_s end_s cpu_s bytes_in
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
}

namespace {

template <typename function>
function next(const char* name) {
  return reinterpret_cast<function>(dlsym(RTLD_NEXT, name));
}

using clock_gettime_fn = int (*)(clockid_t, timespec*);

clock_gettime_fn real_clock_gettime() {
  static clock_gettime_fn real = next<clock_gettime_fn>("clock_gettime");
  return real;
}

// The C library's own dlsym, which the one below stands in front of.
using dlsym_fn = void* (*)(void*, const char*);
dlsym_fn real_dlsym() {
  static const dlsym_fn real = [] {
    void* found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
    if (!found) found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
    return reinterpret_cast<dlsym_fn>(found);
  }();
  return real;
}

// The vDSO's clock reader, for a program that reads the clock through it
// rather than through the C library.
clock_gettime_fn vdso_clock_gettime = nullptr;

double seconds_of(clockid_t id) {
  timespec t{};
  real_clock_gettime()(id, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long wake_ups() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

std::atomic<unsigned long> clock_reads{0}, allocations{0}, system_calls{0};

// A silence longer than this on the line is not part of a phase: a stream
// woken once per 8 ms stays one phase.
constexpr double SILENCE_S = 0.009;
// A byte on the line at 9600 bit/s, 10 bits.
constexpr double LINE_BYTE_S = 10.0 / 9600.0;
// Bytes received since the last one sent that make a stream.
constexpr unsigned long STREAM_BYTES = 16;

enum kind { ECHOED, STREAMED, KINDS };
const char* const KIND_NAMES[KINDS] = {"echoed", "streamed"};

struct totals {
  double wall = 0, cpu = 0;
  long wakes = 0;
  unsigned long in = 0, out = 0, clocks = 0, allocs = 0, calls = 0;
};

struct stretch {
  kind phase;
  double start, end, cpu;
  unsigned long in;
};

// A phase is cut into stretches of about this long.
constexpr double STRETCH_S = 1.0;

// Kept in place, so that recording them allocates nothing; a run with more
// stretches than this is reported as having none.
constexpr std::size_t MAX_STRETCHES = 16384;
std::array<stretch, MAX_STRETCHES> stretches;
std::size_t stretch_count = 0;
bool stretches_lost = false;

// The phase under way since its start; its totals once it ends.
struct tracker {
  int line = -1;
  bool started = false;
  kind phase = ECHOED;
  unsigned long since_sent = 0;
  double start_wall = 0, start_cpu = 0, last_event = 0;
  long start_wakes = 0;
  unsigned long start_clocks = 0, start_allocs = 0, start_calls = 0, in = 0, out = 0;
  std::array<totals, KINDS> sums{};
  double idle = 0;

  void begin(double now) {
    start_wall = now;
    start_cpu = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
    start_wakes = wake_ups();
    start_clocks = clock_reads.load();
    start_allocs = allocations.load();
    start_calls = system_calls.load();
    in = out = 0;
  }

  void end(double at) {
    const double cpu = seconds_of(CLOCK_PROCESS_CPUTIME_ID) - start_cpu;
    if (stretch_count < MAX_STRETCHES)
      stretches[stretch_count++] = stretch{phase, start_wall, at, cpu, in};
    else
      stretches_lost = true;
    totals& t = sums[phase];
    t.wall += at - start_wall;
    t.cpu += cpu;
    t.wakes += wake_ups() - start_wakes;
    t.in += in;
    t.out += out;
    t.clocks += clock_reads.load() - start_clocks;
    t.allocs += allocations.load() - start_allocs;
    t.calls += system_calls.load() - start_calls;
  }

  // Bytes in or out on the line, at the host's time now.
  void event(unsigned long received, unsigned long sent) {
    const double now = seconds_of(CLOCK_MONOTONIC);
    // The bytes a read takes came one after another before it: the line
    // was busy with them for their time on the wire, however late a
    // program that reads a stream in batches looks. Only what is left of
    // the gap is silence.
    const double busy_from = std::max(last_event, now - static_cast<double>(received) * LINE_BYTE_S);
    if (!started) {
      started = true;
      begin(now);
    } else if (busy_from - last_event > SILENCE_S) {
      end(last_event);
      idle += busy_from - last_event;
      begin(busy_from);
    }
    last_event = now;
    const kind next_phase = sent > 0 ? ECHOED : since_sent + received >= STREAM_BYTES ? STREAMED : phase;
    if (next_phase != phase || now - start_wall >= STRETCH_S) {
      end(now);
      phase = next_phase;
      begin(now);
    }
    since_sent = sent > 0 ? 0 : since_sent + received;
    in += received;
    out += sent;
  }

  ~tracker() {
    const char* path = std::getenv("PHASE_COUNTS_FILE");
    if (!path) return;
    if (started) end(last_event);
    FILE* f = std::fopen(path, "w");
    if (!f) return;
    for (int k = 0; k < KINDS; ++k) {
      const totals& t = sums[static_cast<std::size_t>(k)];
      std::fprintf(f, "%s %.6f %.6f %ld %lu %lu %lu %lu %lu\n", KIND_NAMES[k], t.wall, t.cpu, t.wakes, t.in, t.out,
                   t.clocks, t.allocs, t.calls);
    }
    std::fprintf(f, "idle %.6f\n", idle);
    for (std::size_t i = 0; i < stretch_count && !stretches_lost; ++i)
      std::fprintf(f, "stretch %s %.6f %.6f %.6f %lu\n", KIND_NAMES[stretches[i].phase], stretches[i].start,
                   stretches[i].end, stretches[i].cpu, stretches[i].in);
    std::fclose(f);
  }
};

tracker& the_tracker() {
  static tracker t;
  return t;
}

void note_open(const char* path, int fd) {
  const char* line = std::getenv("PHASE_COUNTS_LINE");
  if (fd >= 0 && line && std::strcmp(path, line) == 0) the_tracker().line = fd;
}

}  // namespace

extern "C" {

int clock_gettime(clockid_t id, timespec* t) {
  ++clock_reads;
  return real_clock_gettime()(id, t);
}

int counted_vdso_clock_gettime(clockid_t id, timespec* t) {
  ++clock_reads;
  return vdso_clock_gettime(id, t);
}

// A program that looks up the vDSO's clock reader is handed one that
// counts its reads, as clock_gettime above does.
void* dlsym(void* handle, const char* name) {
  void* found = real_dlsym()(handle, name);
  if (!found || std::strcmp(name, "__vdso_clock_gettime") != 0) return found;
  vdso_clock_gettime = reinterpret_cast<clock_gettime_fn>(found);
  return reinterpret_cast<void*>(&counted_vdso_clock_gettime);
}

void* malloc(size_t size) {
  ++allocations;
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
  ++allocations;
  return __libc_realloc(p, size);
}

int open(const char* path, int flags, ...) {
  static auto real = next<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  const int fd = real(path, flags, mode);
  note_open(path, fd);
  return fd;
}

ssize_t read(int fd, void* buffer, size_t size) {
  static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  ++system_calls;
  const ssize_t n = real(fd, buffer, size);
  if (fd == the_tracker().line && n > 0) the_tracker().event(static_cast<unsigned long>(n), 0);
  return n;
}

ssize_t write(int fd, const void* buffer, size_t size) {
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  ++system_calls;
  const ssize_t n = real(fd, buffer, size);
  if (fd == the_tracker().line && n > 0) the_tracker().event(0, static_cast<unsigned long>(n));
  return n;
}

int epoll_pwait2(int fd, epoll_event* events, int count, const timespec* timeout, const sigset_t* mask) {
  static auto real = next<int (*)(int, epoll_event*, int, const timespec*, const sigset_t*)>("epoll_pwait2");
  ++system_calls;
  return real(fd, events, count, timeout, mask);
}

int epoll_ctl(int fd, int op, int watched, epoll_event* event) {
  static auto real = next<int (*)(int, int, int, epoll_event*)>("epoll_ctl");
  ++system_calls;
  return real(fd, op, watched, event);
}

int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  static auto real = next<int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll");
  ++system_calls;
  return real(fds, count, timeout, mask);
}

int poll(pollfd* fds, nfds_t count, int timeout) {
  static auto real = next<int (*)(pollfd*, nfds_t, int)>("poll");
  ++system_calls;
  return real(fds, count, timeout);
}

int nanosleep(const timespec* wait, timespec* left) {
  static auto real = next<int (*)(const timespec*, timespec*)>("nanosleep");
  ++system_calls;
  return real(wait, left);
}

int clock_nanosleep(clockid_t id, int flags, const timespec* wait, timespec* left) {
  static auto real = next<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
  ++system_calls;
  return real(id, flags, wait, left);
}

int ioctl(int fd, unsigned long request, ...) {
  static auto real = next<int (*)(int, unsigned long, void*)>("ioctl");
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  ++system_calls;
  return real(fd, request, argument);
}
}
