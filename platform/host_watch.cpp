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

#include "platform/clock.h"
#include "platform/virtual_clock.h"

namespace platform {
namespace {

std::atomic<unsigned> forks{0};

unsigned fork_generation() {
  static const bool counted = pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1); }) == 0;
  (void)counted;
  return forks.load();
}

micros wait_micros(const timespec& t) {
  return static_cast<micros>(t.tv_sec) * 1'000'000 + static_cast<micros>(t.tv_nsec) / 1000;
}

timespec as_timespec(micros t) {
  return timespec{static_cast<time_t>(t / 1'000'000), static_cast<long>(t % 1'000'000) * 1000};
}

bool contains(const std::vector<host_source*>& list, const host_source* source) {
  return std::find(list.begin(), list.end(), source) != list.end();
}

}  // namespace

host_watch::host_watch() : epoll_fd_(epoll_create1(EPOLL_CLOEXEC)), fork_generation_(fork_generation()) {}

host_watch::~host_watch() {
  if (epoll_fd_ >= 0) close(epoll_fd_);
}

bool host_watch::watching(const host_source* source) const { return contains(sources_, source); }

void host_watch::register_source(host_source* source) {
  epoll_event event{};
  event.events = EPOLLIN | EPOLLET;
  event.data.ptr = source;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, source->fd(), &event) == 0 || errno != EPERM) return;
  // poll() reports a regular file always readable; so does the watch.
  unwatchable_.push_back(source);
  keep_pending(source);
}

void host_watch::keep_pending(host_source* source) {
  if (watching(source) && !contains(pending_, source)) pending_.push_back(source);
}

void host_watch::add(host_source* source) {
  rebuild_after_fork();
  if (watching(source)) return;
  sources_.push_back(source);
  if (source->is_real_time_peer()) ++real_time_peers_;
  register_source(source);
}

void host_watch::remove(host_source* source) {
  rebuild_after_fork();
  if (!watching(source)) return;
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, source->fd(), nullptr);
  std::erase(sources_, source);
  if (source->is_real_time_peer()) --real_time_peers_;
  std::erase(pending_, source);
  std::erase(unwatchable_, source);
  std::erase_if(naps_, [source](const nap& n) { return n.source == source; });
}

bool host_watch::napping(const host_source* source) const {
  return std::any_of(naps_.begin(), naps_.end(), [source](const nap& n) { return n.source == source; });
}

void host_watch::begin_nap(host_source* source, micros now) {
  const micros end = std::min(source->nap_end(now), nap_limit_);
  if (end <= now || napping(source)) return;
  naps_.push_back({source, end});
  source->nap_started();
}

void host_watch::end_naps(micros now) {
  std::erase_if(naps_, [this, now](nap& n) {
    n.end = std::min(n.source->nap_end(now), nap_limit_);
    if (n.end > now) return false;
    keep_pending(n.source);
    return true;
  });
}

std::optional<micros> host_watch::nap_until() {
  end_naps(now_us());
  std::optional<micros> first;
  for (const nap& n : naps_)
    if (!first || n.end < *first) first = n.end;
  return first;
}

void host_watch::rebuild_after_fork() {
  if (fork_generation_ == fork_generation()) return;
  fork_generation_ = fork_generation();
  if (epoll_fd_ >= 0) close(epoll_fd_);
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  unwatchable_.clear();
  // Input that came before the fork is reported again by the new set.
  for (host_source* source : sources_) register_source(source);
}

void host_watch::ask_each_source(const timespec& timeout) {
  asked_.clear();
  asked_sources_.clear();
  for (host_source* source : sources_) {
    if (napping(source)) continue;
    asked_.push_back(pollfd{source->fd(), POLLIN, 0});
    asked_sources_.push_back(source);
  }
  // Nothing to ask and no time to wait: no need to ask the host.
  if (asked_.empty() && timeout.tv_sec == 0 && timeout.tv_nsec == 0) return;
  if (ppoll(asked_.data(), asked_.size(), &timeout, nullptr) <= 0) return;
  for (std::size_t i = 0; i < asked_.size(); ++i)
    if (asked_[i].revents & (POLLIN | POLLHUP | POLLERR)) keep_pending(asked_sources_[i]);
}

void host_watch::wait_for_events(const timespec& timeout) {
  // Nothing to watch and no time to wait: no need to ask the host.
  if (sources_.empty() && timeout.tv_sec == 0 && timeout.tv_nsec == 0) return;
  std::array<epoll_event, 16> events;
  int reported = epoll_pwait2(epoll_fd_, events.data(), static_cast<int>(events.size()), &timeout, nullptr);
  for (int i = 0; i < reported; ++i) keep_pending(static_cast<host_source*>(events[static_cast<std::size_t>(i)].data.ptr));
}

int host_watch::run_ready(const timespec& timeout, bool ask_each) {
  rebuild_after_fork();
  static constexpr timespec NO_WAIT{0, 0};
  const std::optional<micros> nap_over = nap_until();
  timespec wait = pending_.empty() ? timeout : NO_WAIT;
  // No wait outlasts a nap: the napping source is read when it ends.
  if (nap_over && wait_micros(wait) > 0)
    wait = as_timespec(std::min(wait_micros(wait), *nap_over - std::min(*nap_over, now_us())));
  if (epoll_fd_ < 0 || !naps_.empty()) {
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
  std::erase_if(pending_, [this](const host_source* source) { return napping(source); });
  running_.swap(pending_);
  pending_.clear();
  int ran = 0;
  for (host_source* source : running_) {
    // A source's on_readable may remove sources, so look each one up again.
    if (!watching(source)) continue;
    ++ran;
    if (source->on_readable() == source_read::MORE_LEFT || contains(unwatchable_, source)) keep_pending(source);
    begin_nap(source, now);
  }
  running_.clear();
  return ran;
}

}  // namespace platform
