// Shared test helper: what touched a folder while the watch lived (an open,
// a read, a listing, a change of an entry), through inotify, so that a test
// can show nothing of the folder was read.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

class folder_watch {
 public:
  explicit folder_watch(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_ALL_EVENTS) >= 0;
  }
  ~folder_watch() {
    if (fd_ >= 0) ::close(fd_);
  }
  folder_watch(const folder_watch&) = delete;
  folder_watch& operator=(const folder_watch&) = delete;

  bool watching() const { return watching_; }

  // The events since the last call, one text each: the entry's name (empty
  // for the folder itself) and the event's mask in hexadecimal.
  std::vector<std::string> events() {
    std::vector<std::string> seen;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return seen;
      for (char* at = buffer; at < buffer + got;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        char mask[16];
        std::snprintf(mask, sizeof mask, "%x", event->mask);
        seen.push_back(std::string(event->len ? event->name : "") + ":" + mask);
        at += sizeof(inotify_event) + event->len;
      }
    }
  }

 private:
  int fd_;
  bool watching_ = false;
};

}  // namespace test_support
