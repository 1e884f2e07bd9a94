// The machine's epoll set of host descriptors, edge-triggered: an event
// means new input came. A forked child gets a set of its own, for the
// parent's set is shared with it.
#include "platform/host_watch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <limits>

#include "platform/byte_path.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"

namespace platform {
namespace {

std::atomic<unsigned> forks{0};

// Counted in every child from the first watch on.
void count_forks() {
  static const bool counted = pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1); }) == 0;
  (void)counted;
}

unsigned fork_generation() { return forks.load(std::memory_order_relaxed); }

BYTE_PATH micros wait_micros(const timespec& t) {
  return static_cast<micros>(t.tv_sec) * 1'000'000 + static_cast<micros>(t.tv_nsec) / 1000;
}

BYTE_PATH timespec as_timespec(micros t) {
  return timespec{static_cast<time_t>(t / 1'000'000), static_cast<long>(t % 1'000'000) * 1000};
}

// epoll_pwait2 waits to the microsecond; a kernel older than 5.11 lacks it
// and answers every call at once, which would make each wait spin. Such a
// host waits with epoll_wait, the timeout rounded up to the millisecond so
// that no wait ends before its time.
BYTE_PATH int wait_on_set(int epoll_fd, epoll_event* events, int count, const timespec& timeout) {
  static bool has_pwait2 = true;
  if (has_pwait2) {
    const int reported = epoll_pwait2(epoll_fd, events, count, &timeout, nullptr);
    if (reported >= 0 || errno != ENOSYS) return reported;
    has_pwait2 = false;
  }
  const micros wait = wait_micros(timeout);
  const micros ms = std::min<micros>((wait + 999) / 1000, std::numeric_limits<int>::max());
  return epoll_wait(epoll_fd, events, count, static_cast<int>(ms));
}

}  // namespace

host_watch::host_watch() : epoll_fd_(epoll_create1(EPOLL_CLOEXEC)), fork_generation_((count_forks(), fork_generation())) {}

host_watch::~host_watch() {
  if (epoll_fd_ >= 0) close(epoll_fd_);
}

bool host_watch::watches(const host_source* source) const {
  return std::find(sources_.begin(), sources_.end(), source) != sources_.end();
}

void host_watch::register_source(host_source* source) {
  epoll_event event{};
  event.events = EPOLLIN | EPOLLET;
  event.data.ptr = source;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, source->fd(), &event) == 0 || errno != EPERM) return;
  // poll() reports a regular file always readable; so does the watch.
  mark_of(source).unwatchable = true;
  keep_pending(source);
}

BYTE_PATH void host_watch::keep_pending(host_source* source) {
  mark& m = mark_of(source);
  if (m.pending) return;
  m.pending = true;
  m.next_pending = nullptr;
  if (last_pending_)
    mark_of(last_pending_).next_pending = source;
  else
    first_pending_ = source;
  last_pending_ = source;
}

// Takes the source off the list that begins at first (and ends at *last,
// when the list keeps its end); true if it was on it.
bool host_watch::unlink_from(host_source*& first, host_source** last, host_source* source) {
  host_source* before = nullptr;
  for (host_source* s = first; s; before = s, s = mark_of(s).next_pending) {
    if (s != source) continue;
    (before ? mark_of(before).next_pending : first) = mark_of(s).next_pending;
    if (last && *last == s) *last = before;
    return true;
  }
  return false;
}

void host_watch::unlink(host_source* source) {
  if (source == running_) running_removed_ = true;
  mark& m = mark_of(source);
  if (!m.pending) return;
  m.pending = false;
  // It waits in the run under way, or for the next one.
  if (!unlink_from(next_running_, nullptr, source)) unlink_from(first_pending_, &last_pending_, source);
}

void host_watch::add(host_source* source) {
  rebuild_after_fork();
  if (watches(source)) return;
  mark_of(source) = mark{};
  sources_.push_back(source);
  if (source->is_real_time_peer()) ++real_time_peers_;
  register_source(source);
}

void host_watch::remove(host_source* source) {
  rebuild_after_fork();
  const auto found = std::find(sources_.begin(), sources_.end(), source);
  if (found == sources_.end()) return;
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, source->fd(), nullptr);
  if (source->is_real_time_peer()) --real_time_peers_;
  if (mark_of(source).napping) --naps_;
  // Nothing the watch holds refers to the source from here on: it may go
  // as soon as this returns, even in the middle of its own read.
  unlink(source);
  sources_.erase(found);
}

BYTE_PATH void host_watch::begin_nap(host_source* source, micros now) {
  mark& m = mark_of(source);
  const micros end = std::min(source->nap_end(now), nap_limit_);
  if (end <= now || m.napping) return;
  m.napping = true;
  m.nap_end = end;
  ++naps_;
  source->nap_started();
}

BYTE_PATH void host_watch::end_naps(micros now) {
  if (naps_ == 0) return;
  for (host_source* source : sources_) {
    mark& m = mark_of(source);
    if (!m.napping) continue;
    m.nap_end = std::min(source->nap_end(now), nap_limit_);
    if (m.nap_end > now) continue;
    m.napping = false;
    --naps_;
    keep_pending(source);
  }
}

BYTE_PATH std::optional<micros> host_watch::nap_until() {
  if (naps_ == 0) return std::nullopt;
  end_naps(now_us());
  std::optional<micros> first;
  for (host_source* source : sources_) {
    const mark& m = mark_of(source);
    if (m.napping && (!first || m.nap_end < *first)) first = m.nap_end;
  }
  return first;
}

BYTE_PATH void host_watch::rebuild_after_fork() {
  if (fork_generation_ == fork_generation()) return;
  fork_generation_ = fork_generation();
  if (epoll_fd_ >= 0) close(epoll_fd_);
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  // Input that came before the fork is reported again by the new set.
  for (host_source* source : sources_) {
    mark_of(source).unwatchable = false;
    register_source(source);
  }
}

void host_watch::ask_each_source(const timespec& timeout) {
  asked_.clear();
  asked_sources_.clear();
  for (host_source* source : sources_) {
    if (mark_of(source).napping) continue;
    asked_.push_back(pollfd{source->fd(), POLLIN, 0});
    asked_sources_.push_back(source);
  }
  // Nothing to ask and no time to wait: no need to ask the host.
  if (asked_.empty() && timeout.tv_sec == 0 && timeout.tv_nsec == 0) return;
  if (ppoll(asked_.data(), asked_.size(), &timeout, nullptr) <= 0) return;
  for (std::size_t i = 0; i < asked_.size(); ++i)
    if (asked_[i].revents & (POLLIN | POLLHUP | POLLERR)) keep_pending(asked_sources_[i]);
}

BYTE_PATH void host_watch::wait_for_events(const timespec& timeout) {
  // Nothing to watch and no time to wait: no need to ask the host.
  if (sources_.empty() && timeout.tv_sec == 0 && timeout.tv_nsec == 0) return;
  std::array<epoll_event, 16> events;
  int reported = wait_on_set(epoll_fd_, events.data(), static_cast<int>(events.size()), timeout);
  for (int i = 0; i < reported; ++i)
    keep_pending(static_cast<host_source*>(events[static_cast<std::size_t>(i)].data.ptr));
}

BYTE_PATH int host_watch::run_ready(const timespec& timeout, bool ask_each) {
  rebuild_after_fork();
  static constexpr timespec NO_WAIT{0, 0};
  const std::optional<micros> nap_over = nap_until();
  timespec wait = first_pending_ ? NO_WAIT : timeout;
  // No wait outlasts a nap: the napping source is read when it ends.
  if (nap_over && wait_micros(wait) > 0)
    wait = as_timespec(std::min(wait_micros(wait), *nap_over - std::min(*nap_over, now_us())));
  if (epoll_fd_ < 0 || naps_ > 0) {
    // No descriptor was left for the set, or a napping source's input
    // must not end the wait: every other source is asked, as poll() does.
    ask_each_source(wait);
  } else {
    if (ask_each) ask_each_source(NO_WAIT);
    wait_for_events(first_pending_ ? NO_WAIT : wait);
  }
  // The sources stamp what they read with the time it came.
  if (wait.tv_sec != 0 || wait.tv_nsec != 0) forget_clock_reading();
  const micros now = now_us();
  end_naps(now);
  // The set reports the input of a napping source too; it is read when
  // its nap ends. Input a run leaves is for the next call.
  next_running_ = first_pending_;
  first_pending_ = last_pending_ = nullptr;
  int ran = 0;
  while (next_running_) {
    host_source* source = next_running_;
    mark& m = mark_of(source);
    next_running_ = m.next_pending;
    m.pending = false;
    if (m.napping) continue;
    ++ran;
    // A source's on_readable may take sources off the watch, itself too.
    running_ = source;
    running_removed_ = false;
    const source_read left = source->on_readable();
    running_ = nullptr;
    if (running_removed_) continue;
    if (left == source_read::MORE_LEFT || m.unwatchable) keep_pending(source);
    begin_nap(source, now);
  }
  return ran;
}

}  // namespace platform
