// A file descriptor that closes itself when its owner goes.
#pragma once

#include <unistd.h>

#include <utility>

namespace platform {

class owned_fd {
 public:
  owned_fd() = default;
  explicit owned_fd(int fd) : fd_(fd) {}
  owned_fd(owned_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  owned_fd& operator=(owned_fd&& other) noexcept {
    // The source is emptied before reset closes the old descriptor, so one owner remains: moving 5
    // into a holder of 3 closes 3 and leaves -1 in the source.
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  owned_fd(const owned_fd&) = delete;
  owned_fd& operator=(const owned_fd&) = delete;
  ~owned_fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Descriptor 0 is valid and gets closed too; only negative values mean empty.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace platform
