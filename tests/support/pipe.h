// A pipe for a test, whose ends are closed when it goes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace tarnwick::test {

class Pipe {
 public:
  Pipe() {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    close_read_end();
    close_write_end();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool ok() const { return fds_[0] >= 0; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }

  // Reads from the pipe then never wait: drain() gives what is there.
  bool set_read_nonblocking() { return ::fcntl(fds_[0], F_SETFL, O_NONBLOCK) == 0; }

  void close_read_end() { close_end(fds_[0]); }
  void close_write_end() { close_end(fds_[1]); }

  // Everything waiting in the pipe, read without waiting.
  std::string drain() const {
    std::string bytes;
    char block[4096];
    for (;;) {
      const ssize_t n = ::read(fds_[0], block, sizeof block);
      if (n <= 0) break;
      bytes.append(block, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  static void close_end(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  int fds_[2];
};

}  // namespace tarnwick::test
