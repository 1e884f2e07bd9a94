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

#include "platform/virtual_clock.h"

namespace platform {
namespace {

std::atomic<unsigned> forks{0};

unsigned fork_generation() {
  static const bool counted = pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1); }) == 0;
  (void)counted;
  return forks.load();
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
  std::vector<pollfd> fds;
  fds.reserve(sources_.size());
  for (host_source* source : sources_) fds.push_back(pollfd{source->fd(), POLLIN, 0});
  if (ppoll(fds.data(), fds.size(), &timeout, nullptr) <= 0) return;
  for (std::size_t i = 0; i < fds.size(); ++i)
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) keep_pending(sources_[i]);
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
  const timespec& wait = pending_.empty() ? timeout : NO_WAIT;
  if (epoll_fd_ < 0) {
    // No descriptor was left for the set: every source is asked each
    // time, as poll() does.
    ask_each_source(wait);
  } else {
    if (ask_each) ask_each_source(NO_WAIT);
    wait_for_events(pending_.empty() ? wait : NO_WAIT);
  }
  // The sources stamp what they read with the time it came.
  if (wait.tv_sec != 0 || wait.tv_nsec != 0) forget_clock_reading();
  running_.swap(pending_);
  pending_.clear();
  int ran = 0;
  for (host_source* source : running_) {
    // A source's on_readable may remove sources, so look each one up again.
    if (!watching(source)) continue;
    ++ran;
    if (source->on_readable() == source_read::MORE_LEFT || contains(unwatchable_, source)) keep_pending(source);
  }
  running_.clear();
  return ran;
}

}  // namespace platform
