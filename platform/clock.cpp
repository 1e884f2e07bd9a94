// The real monotonic clock and the virtual clock of the tests.
#include "platform/clock.h"

#include <dlfcn.h>
#include <sys/prctl.h>

#include "platform/byte_path.h"
#include "platform/machine.h"
#include "platform/machine_state.h"
#include "platform/virtual_clock.h"

namespace platform {

clock_reader monotonic_reader() {
  // The kernel's own reader in the vDSO, called directly: the C library's
  // wrapper adds a page of its code and one of the loader's data to each
  // reading, and a reading comes with every wake-up. The wrapper serves
  // where there is no vDSO (under valgrind, for one).
  static const clock_reader reader = [] {
    void* vdso = dlopen("linux-vdso.so.1", RTLD_NOW | RTLD_NOLOAD);
    void* found = vdso ? dlsym(vdso, "__vdso_clock_gettime") : nullptr;
    return found ? reinterpret_cast<clock_reader>(found) : &clock_gettime;
  }();
  return reader;
}

namespace {

clock_state& state() { return the_machine().clock; }

}  // namespace

[[gnu::noinline]] BYTE_PATH micros read_host_clock(clock_state& s) {
  s.reading = s.monotonic_us() - s.start;
  s.reading_uses_left = READING_USES;
  return s.reading;
}

micros host_now_us() { return clock_reading(state()); }

void forget_clock_reading() { state().reading_uses_left = 0; }

BYTE_PATH micros now_us() { return clock_now(state()); }

void run_ahead_to(micros t) {
  if (t > state().ahead) state().ahead = t;
}

BYTE_PATH std::uint32_t millis() {
  service();
  return static_cast<std::uint32_t>(now_us() / 1000);
}

void pause_ms(std::uint32_t ms) { wait_until(now_us() + micros{ms} * 1000, false); }

BYTE_PATH void idle_until(std::uint32_t deadline_ms) {
  // Modulo 2^32, as the callers compute their deadlines; one in the past
  // (more than half the range away) ends the wait at once.
  const micros now_ms = now_us() / 1000;
  std::uint32_t left = deadline_ms - static_cast<std::uint32_t>(now_ms);
  if (left > 0x7FFFFFFFu) left = 0;
  wait_until((now_ms + left) * 1000, true);
}

void use_virtual_clock() {
  state().is_virtual = true;
  state().virtual_now = 0;
}

void use_real_clock() {
  state().is_virtual = false;
  state().ahead = 0;
  forget_clock_reading();
  // A wait for a scheduled byte ends at that byte's time, and with the
  // byte-by-byte echo every late wake-up delays the next byte: the kernel's
  // default timer slack (50 us) would add some 2 % to each echoed byte's
  // round trip at 9600 bit/s.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

bool clock_is_virtual() { return state().is_virtual; }

void set_virtual_time(micros t) {
  if (t > state().virtual_now) state().virtual_now = t;
}

}  // namespace platform
