// The host descriptors the machine watches, on one epoll set. A descriptor
// is looked at only when the host reports new input on it: asking a tty
// that has nothing whether it has input makes the kernel wait for the
// tty's pending input work, a sleep for every byte at 9600 bit/s.
#pragma once

#include <ctime>
#include <optional>
#include <vector>

#include <poll.h>

#include "platform/machine.h"

namespace platform {

class host_watch {
 public:
  host_watch();
  ~host_watch();
  host_watch(const host_watch&) = delete;
  host_watch& operator=(const host_watch&) = delete;

  void add(host_source* source);
  void remove(host_source* source);
  bool empty() const { return sources_.empty(); }
  bool has_real_time_peer() const { return real_time_peers_ > 0; }

  // Waits at most timeout for new input (not at all while a source has
  // input left), then runs every source that has some. Returns how many
  // ran. ask_each also asks every source whether it has input, which makes
  // the kernel hand over what it still holds: the virtual clock stands
  // still meanwhile, so input sent before the call must be seen by it.
  // Sources that nap are neither asked nor waited on until their nap ends,
  // and are then run whether the host reported input or not. A nap never
  // lasts past the limit (the deadline of the wait under way).
  int run_ready(const timespec& timeout, bool ask_each);
  void set_nap_limit(micros limit) { nap_limit_ = limit; }
  // When the first nap under way ends, if one is.
  std::optional<micros> nap_until();

 private:
  using mark = host_source::watch_mark;
  static mark& mark_of(host_source* source) { return source->watch_mark_; }
  bool watches(const host_source* source) const;
  // Starts the nap the source asks for, if it asks for one.
  void begin_nap(host_source* source, micros now);
  // Ends the naps whose time has come or whose source no longer asks for
  // them; their sources are run next.
  void end_naps(micros now);

  void register_source(host_source* source);
  void keep_pending(host_source* source);
  static bool unlink_from(host_source*& first, host_source** last, host_source* source);
  // Takes a source off the list of those to run, and off the run under way.
  void unlink(host_source* source);
  // In a forked child, a set of its own in place of the parent's.
  void rebuild_after_fork();
  // Asks every source that does not nap, waiting at most timeout.
  void ask_each_source(const timespec& timeout);
  void wait_for_events(const timespec& timeout);

  int epoll_fd_;
  unsigned fork_generation_;
  // Counted as sources come and go: every wait asks.
  int real_time_peers_ = 0;
  int naps_ = 0;
  // epoll's data is the source itself: a report finds it without a scan.
  std::vector<host_source*> sources_;
  // Run at the next call without waiting, in the order they came: input
  // left by their last run, or a descriptor epoll cannot watch (a regular
  // file, always readable). A list through the sources' marks.
  host_source* first_pending_ = nullptr;
  host_source* last_pending_ = nullptr;
  // While the sources run: the next one to run, and whether the one
  // running was taken off the watch (it may even be gone by then).
  host_source* next_running_ = nullptr;
  host_source* running_ = nullptr;
  bool running_removed_ = false;
  micros nap_limit_ = 0;
  // Kept from one call to the next, so that asking allocates nothing.
  std::vector<pollfd> asked_;
  std::vector<host_source*> asked_sources_;
};

}  // namespace platform
