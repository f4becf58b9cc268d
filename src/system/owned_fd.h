// A descriptor with an owner: it is closed when its owner goes, whichever
// way that is (a fatal error raised on the way included), unless it was
// closed or handed on before. Moved, never copied: one owner at a time.
#pragma once

#include <utility>

namespace tarnwick {

class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}  // -1 owns nothing
  ~OwnedFd() { (void)close(); }
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
      (void)close();
      fd_ = other.release();
    }
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

  // Hands the descriptor on to a new owner, which closes it.
  int release() { return std::exchange(fd_, -1); }

  // Closes it now, when there is one: 0, or the errno of a failed close.
  // The descriptor is released whatever the close gives.
  int close();

 private:
  int fd_ = -1;
};

}  // namespace tarnwick
