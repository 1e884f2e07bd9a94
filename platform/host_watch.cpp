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

host_watch::entry* host_watch::find(const host_source* source) const {
  for (const std::unique_ptr<entry>& e : entries_)
    if (e->source == source) return e.get();
  return nullptr;
}

void host_watch::register_source(entry& e) {
  epoll_event event{};
  event.events = EPOLLIN | EPOLLET;
  event.data.ptr = &e;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, e.source->fd(), &event) == 0 || errno != EPERM) return;
  // poll() reports a regular file always readable; so does the watch.
  e.unwatchable = true;
  keep_pending(e);
}

BYTE_PATH void host_watch::keep_pending(entry& e) {
  if (!e.source || e.pending) return;
  e.pending = true;
  pending_.push_back(&e);
}

void host_watch::add(host_source* source) {
  rebuild_after_fork();
  if (find(source)) return;
  entries_.push_back(std::make_unique<entry>(entry{source}));
  if (source->is_real_time_peer()) ++real_time_peers_;
  register_source(*entries_.back());
}

void host_watch::remove(host_source* source) {
  rebuild_after_fork();
  entry* e = find(source);
  if (!e) return;
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, source->fd(), nullptr);
  if (source->is_real_time_peer()) --real_time_peers_;
  if (e->napping) --naps_;
  std::erase(pending_, e);
  auto owned = std::find_if(entries_.begin(), entries_.end(), [e](const std::unique_ptr<entry>& p) { return p.get() == e; });
  // A run under way may still hold the entry: it skips it, and frees it
  // once over.
  e->source = nullptr;
  if (in_run_) retired_.push_back(std::move(*owned));
  entries_.erase(owned);
}

BYTE_PATH void host_watch::begin_nap(entry& e, micros now) {
  const micros end = std::min(e.source->nap_end(now), nap_limit_);
  if (end <= now || e.napping) return;
  e.napping = true;
  e.nap_end = end;
  ++naps_;
  e.source->nap_started();
}

BYTE_PATH void host_watch::end_naps(micros now) {
  if (naps_ == 0) return;
  for (const std::unique_ptr<entry>& e : entries_) {
    if (!e->napping) continue;
    e->nap_end = std::min(e->source->nap_end(now), nap_limit_);
    if (e->nap_end > now) continue;
    e->napping = false;
    --naps_;
    keep_pending(*e);
  }
}

BYTE_PATH std::optional<micros> host_watch::nap_until() {
  if (naps_ == 0) return std::nullopt;
  end_naps(now_us());
  std::optional<micros> first;
  for (const std::unique_ptr<entry>& e : entries_)
    if (e->napping && (!first || e->nap_end < *first)) first = e->nap_end;
  return first;
}

BYTE_PATH void host_watch::rebuild_after_fork() {
  if (fork_generation_ == fork_generation()) return;
  fork_generation_ = fork_generation();
  if (epoll_fd_ >= 0) close(epoll_fd_);
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  // Input that came before the fork is reported again by the new set.
  for (const std::unique_ptr<entry>& e : entries_) {
    e->unwatchable = false;
    register_source(*e);
  }
}

void host_watch::ask_each_source(const timespec& timeout) {
  asked_.clear();
  asked_entries_.clear();
  for (const std::unique_ptr<entry>& e : entries_) {
    if (e->napping) continue;
    asked_.push_back(pollfd{e->source->fd(), POLLIN, 0});
    asked_entries_.push_back(e.get());
  }
  // Nothing to ask and no time to wait: no need to ask the host.
  if (asked_.empty() && timeout.tv_sec == 0 && timeout.tv_nsec == 0) return;
  if (ppoll(asked_.data(), asked_.size(), &timeout, nullptr) <= 0) return;
  for (std::size_t i = 0; i < asked_.size(); ++i)
    if (asked_[i].revents & (POLLIN | POLLHUP | POLLERR)) keep_pending(*asked_entries_[i]);
}

BYTE_PATH void host_watch::wait_for_events(const timespec& timeout) {
  // Nothing to watch and no time to wait: no need to ask the host.
  if (entries_.empty() && timeout.tv_sec == 0 && timeout.tv_nsec == 0) return;
  std::array<epoll_event, 16> events;
  int reported = wait_on_set(epoll_fd_, events.data(), static_cast<int>(events.size()), timeout);
  for (int i = 0; i < reported; ++i) keep_pending(*static_cast<entry*>(events[static_cast<std::size_t>(i)].data.ptr));
}

BYTE_PATH int host_watch::run_ready(const timespec& timeout, bool ask_each) {
  rebuild_after_fork();
  static constexpr timespec NO_WAIT{0, 0};
  const std::optional<micros> nap_over = nap_until();
  timespec wait = pending_.empty() ? timeout : NO_WAIT;
  // No wait outlasts a nap: the napping source is read when it ends.
  if (nap_over && wait_micros(wait) > 0)
    wait = as_timespec(std::min(wait_micros(wait), *nap_over - std::min(*nap_over, now_us())));
  if (epoll_fd_ < 0 || naps_ > 0) {
    // No descriptor was left for the set, or a napping source's input
    // must not end the wait: every other source is asked, as poll() does.
    ask_each_source(wait);
  } else {
    if (ask_each) ask_each_source(NO_WAIT);
    wait_for_events(pending_.empty() ? wait : NO_WAIT);
  }
  // The sources stamp what they read with the time it came.
  if (wait.tv_sec != 0 || wait.tv_nsec != 0) forget_clock_reading();
  const micros now = now_us();
  end_naps(now);
  // The set reports the input of a napping source too; it is read when
  // its nap ends.
  running_.swap(pending_);
  pending_.clear();
  in_run_ = true;
  int ran = 0;
  for (entry* e : running_) {
    e->pending = false;
    // A source's on_readable may remove sources: a removed one is skipped.
    if (!e->source || e->napping) continue;
    ++ran;
    if (e->source->on_readable() == source_read::MORE_LEFT || (e->source && e->unwatchable)) keep_pending(*e);
    if (e->source) begin_nap(*e, now);
  }
  in_run_ = false;
  running_.clear();
  retired_.clear();
  return ran;
}

}  // namespace platform
