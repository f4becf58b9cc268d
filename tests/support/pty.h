// A pseudo-terminal for a test (no real terminal is needed), and a body run
// in a child process, for what ends a process or must not outlive the test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace tarnwick::test {

// A pseudo-terminal: the master is the test's side, the slave the program's.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      return;
    }
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
      return;
    }
    // Output exactly as written, so the test sees the program's bytes.
    struct termios modes {};
    ::tcgetattr(slave_, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(slave_, TCSANOW, &modes);
  }
  ~Pty() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  // False on a system without pseudo-terminals: the test is skipped.
  bool ok() const { return slave_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }

  tcflag_t local_modes() const {
    struct termios modes {};
    ::tcgetattr(slave_, &modes);
    return modes.c_lflag;
  }

  // NOLINTBEGIN(readability-make-member-function-const): these resize, type
  // into and read from the terminal this object owns.
  void set_size(unsigned short columns, unsigned short rows) {
    struct winsize size {};
    size.ws_col = columns;
    size.ws_row = rows;
    ::ioctl(slave_, TIOCSWINSZ, &size);
  }

  void type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // What the program wrote, until nothing more comes for quiet_ms.
  std::string output(int quiet_ms = 200) { return read_all(master_, quiet_ms); }
  // NOLINTEND(readability-make-member-function-const)

  static std::string read_all(int fd, int quiet_ms) {
    std::string bytes;
    for (;;) {
      struct pollfd waiting {};
      waiting.fd = fd;
      waiting.events = POLLIN;
      if (::poll(&waiting, 1, quiet_ms) <= 0 || (waiting.revents & POLLIN) == 0) break;
      char block[4096];
      const ssize_t n = ::read(fd, block, sizeof block);
      if (n <= 0) break;
      bytes.append(block, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Runs body in a child process and returns its wait status. A child that
// has not ended within limit is killed (SIGKILL), and that is its status.
template <typename Body>
int in_child(Body body, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

// How long wait() takes while keys are typed into the terminal after delay,
// from a thread of its own. The clock starts before that thread does, so
// that a wait that ends on the keys takes delay at the least.
template <typename Wait>
std::chrono::steady_clock::duration wait_with_keys_typed_after(Pty& pty,
                                                               std::chrono::milliseconds delay,
                                                               const std::string& keys, Wait wait) {
  const auto start = std::chrono::steady_clock::now();
  std::thread typist([&] {
    std::this_thread::sleep_for(delay);
    pty.type(keys);
  });
  wait();
  const auto waited = std::chrono::steady_clock::now() - start;
  typist.join();
  return waited;
}

// Whether the terminal's output stands stopped (Ctrl-S typed, which the
// terminal takes a moment to act on), waiting up to 2 s for it. Bytes that
// still get through on the way are read and dropped.
inline bool output_stopped(Pty& pty) {
  const int flags = ::fcntl(pty.slave(), F_GETFL);
  ::fcntl(pty.slave(), F_SETFL, flags | O_NONBLOCK);
  bool stopped = false;
  for (int tries = 0; tries < 200 && !stopped; ++tries) {
    stopped = ::write(pty.slave(), "z", 1) < 0 && errno == EAGAIN;
    if (!stopped) pty.output(10);
  }
  ::fcntl(pty.slave(), F_SETFL, flags);
  return stopped;
}

// Reads all the terminal gives, from a thread of its own, so that a program
// that draws on it for long is never held up by a full terminal.
class TerminalReader {
 public:
  explicit TerminalReader(Pty& pty)
      : thread_([this, &pty] {
          while (!stop_) {
            struct pollfd waiting {};
            waiting.fd = pty.master();
            waiting.events = POLLIN;
            if (::poll(&waiting, 1, 10) <= 0 || (waiting.revents & POLLIN) == 0) continue;
            char block[4096];
            const ssize_t n = ::read(pty.master(), block, sizeof block);
            if (n <= 0) continue;
            const std::lock_guard<std::mutex> lock(mutex_);
            read_.append(block, static_cast<std::size_t>(n));
          }
        }) {}
  ~TerminalReader() { stop(); }
  TerminalReader(const TerminalReader&) = delete;
  TerminalReader& operator=(const TerminalReader&) = delete;

  // Waits up to 5 s for the first bytes.
  bool wait_for_bytes() {
    for (int tries = 0; tries < 500; ++tries) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!read_.empty()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Ends the reading; gives all that was read.
  std::string stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return read_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string read_;
  std::thread thread_;
};

}  // namespace tarnwick::test
