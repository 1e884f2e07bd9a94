// The heartbeat of the emulated PC. Every platform call that reads the
// hardware, the clock or the keyboard first services the host side: host
// file descriptors (terminal, serial ttys) are read without waiting, due
// events run, UARTs take their next received byte, and a pending receive
// interrupt is delivered to its installed vector, as a CPU would between
// two instructions.
#pragma once

#include <functional>

#include "platform/clock.h"

namespace platform {

// Services the machine once, without waiting.
void service();

// Services the machine once after reading every host source, even one that
// naps during a stream: every byte that has reached the host by now is
// taken, as a flush of the line needs.
void service_all_input();

// Waits until the clock reaches deadline, servicing the machine; returns
// early, after servicing, when wake_early is set and a host event, a
// scheduled event or an interrupt happened. Real clock: poll() on the host
// descriptors until the deadline or the next event, flushing the terminal
// before each sleep and at least every 20 ms. Virtual clock: jumps from
// event to event.
void wait_until(micros deadline, bool wake_early);

// The emulated PC's time: the clock less how late the host woke the
// program from its last timed sleep (at most 5 ms), as if it had run at
// the moment it asked for. The in-process module stamps the PC's bytes with
// it, so that the host's wake-up latency does not add to every echoed
// byte's round trip.
micros pc_now_us();

// What a host source's read left behind.
enum class source_read { DRAINED, MORE_LEFT };

// A host file descriptor that the machine watches (terminal input, a serial
// tty). on_readable runs inside service() when the host reports new input.
// The host reports input as it arrives, not while it waits: a source that
// stops before it has read everything (a read limit) returns MORE_LEFT and
// is run again at the next service, without waiting.
struct host_source {
  host_source() = default;
  host_source(const host_source&) = delete;
  host_source& operator=(const host_source&) = delete;
  virtual ~host_source() = default;
  virtual int fd() const = 0;
  virtual source_read on_readable() = 0;
  // True for a peer outside the process that answers in real time (a
  // serial tty): while one is watched, the machine keeps to the host's
  // clock.
  virtual bool is_real_time_peer() const { return false; }
  // A source whose input comes as a stream that needs no answer may be
  // left unread for a while, so that the stream wakes the program once per
  // batch instead of once per byte: the time until which no wait looks at
  // it, or 0 for a source that wants to be read as soon as input comes.
  // Its bytes keep their place on the line when they are read late.
  virtual micros nap_end(micros /*now*/) const { return 0; }
  // The machine has begun to leave it unread: the next read is late.
  virtual void nap_started() {}

 private:
  friend class host_watch;
  // What the machine's watch keeps of the source while it watches it. It
  // lives in the source, so that a wake-up for a byte finds it on a page
  // the source's own read touches anyway, and watching allocates nothing.
  struct watch_mark {
    bool pending = false;
    bool unwatchable = false;
    bool napping = false;
    micros nap_end = 0;
    // The next source to run, while this one waits to.
    host_source* next_pending = nullptr;
  };
  watch_mark watch_mark_;
};
void add_host_source(host_source* source);
void remove_host_source(host_source* source);

// Makes the current wait_until(..., wake_early = true) return after this
// service: an interrupt was delivered or a key arrived. Host sources and
// events that ran wake it without this call.
void wake_waiter();

// Leaves the program with the code, restoring the user's terminal first;
// for a code other than 0 the exit report then runs (ORMEKDOS says on
// stderr why no module was found).
[[noreturn]] void exit_program(int code);
// The report replaces any earlier one and carries what it needs with it.
void set_exit_report(std::function<void(int code)> report);

// Tests: the machine replaced by a new one: no sources, no events, virtual
// clock at 0, the PC at power-on with both ports wired to nothing, a blank
// console, an empty keyboard without a wait hook, the default drive table
// (C: as $HOME) and no procedure instances.
void reset_machine();

}  // namespace platform
