// A stand-in behind the program's system calls: every call is made for real
// unless the test asked for it to fail, come up short or be interrupted, and
// each call is written down; a test may have something happen right after a
// given call (a signal arriving, say). Installed for the lifetime of the
// object.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/system_calls.h"

namespace tarnwick::test {

enum class Call {
  kOpen,
  kRead,
  kWrite,
  kTruncate,
  kSync,
  kClose,
  kStat,
  kAccess,
  kControl,
  kList,
  // The terminal and the keyboard.
  kIsTerminal,
  kGetModes,
  kSetModes,
  kFlushInput,
  kForeground,
  kWindowSize,
  kPoll,
  kSleep,
};

struct CallRecord {
  Call call;
  int fd;             // the descriptor; for an open, the one it gave
  std::string path;   // the name a call by name was given
  std::string bytes;  // what a write took, or was refused
  int error = 0;      // the errno the fake made the call fail with
};

class FakeSystemCalls : public SystemCalls {
 public:
  FakeSystemCalls() { use_system_calls(this); }
  ~FakeSystemCalls() override { use_system_calls(nullptr); }
  FakeSystemCalls(const FakeSystemCalls&) = delete;
  FakeSystemCalls& operator=(const FakeSystemCalls&) = delete;

  // The nth call of its kind (from 1) fails with error and is not made.
  void fail(Call call, int nth, int error) { failures_[{call, nth}] = error; }
  // The nth read or write of its kind handles at most count bytes.
  void shorten(Call call, int nth, std::size_t count) { short_counts_[{call, nth}] = count; }
  // Right after the nth call of its kind (made, or failed as asked), action
  // runs: for instance raise(SIGTERM), a signal that arrives just then.
  void after(Call call, int nth, std::function<void()> action) {
    actions_[{call, nth}] = std::move(action);
  }
  // Every attempt of every call is first interrupted by a signal (EINTR)
  // before it is made; the repeated attempt goes through. An interrupted
  // close has released its descriptor, as on Linux.
  void interrupt_every_call() { interrupt_ = true; }

  int count(Call call) const {
    const auto it = counts_.find(call);
    return it == counts_.end() ? 0 : it->second;
  }
  const std::vector<CallRecord>& log() const { return log_; }
  int interruptions() const { return interruptions_; }

  int open(const char* path, int flags, mode_t mode) override {
    if (interrupted()) return -1;
    if (refused(Call::kOpen, -1)) return -1;
    log_.back().path = path;
    const int fd = SystemCalls::open(path, flags, mode);
    log_.back().fd = fd;
    return fd;
  }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    if (interrupted()) return -1;
    if (refused(Call::kRead, fd)) return -1;
    return SystemCalls::read(fd, buffer, shortened(Call::kRead, count));
  }
  ssize_t write(int fd, const void* bytes, std::size_t count) override {
    if (interrupted()) return -1;
    const std::size_t n = count;
    if (refused(Call::kWrite, fd, static_cast<const char*>(bytes), n)) return -1;
    const std::size_t taken = shortened(Call::kWrite, count);
    log_.back().bytes.resize(taken);
    return then(Call::kWrite, SystemCalls::write(fd, bytes, taken));
  }
  int ftruncate(int fd, off_t length) override {
    if (interrupted()) return -1;
    if (refused(Call::kTruncate, fd)) return -1;
    return SystemCalls::ftruncate(fd, length);
  }
  int fsync(int fd) override {
    if (interrupted()) return -1;
    if (refused(Call::kSync, fd)) return -1;
    return SystemCalls::fsync(fd);
  }
  int close(int fd) override {
    if (refused(Call::kClose, fd)) return -1;
    const int result = SystemCalls::close(fd);
    if (interrupt_ && result == 0) {
      ++interruptions_;
      errno = EINTR;
      return -1;
    }
    return result;
  }
  int fstat(int fd, struct stat* info) override {
    if (interrupted()) return -1;
    if (refused(Call::kStat, fd)) return -1;
    return SystemCalls::fstat(fd, info);
  }
  int stat(const char* path, struct stat* info) override {
    if (interrupted()) return -1;
    if (refused(Call::kStat, -1)) return -1;
    log_.back().path = path;
    return SystemCalls::stat(path, info);
  }
  int fstatat(int dir, const char* name, struct stat* info, int flags) override {
    if (interrupted()) return -1;
    if (refused(Call::kStat, dir)) return -1;
    return SystemCalls::fstatat(dir, name, info, flags);
  }
  int access(const char* path, int mode) override {
    if (interrupted()) return -1;
    if (refused(Call::kAccess, -1)) return -1;
    return SystemCalls::access(path, mode);
  }
  int fcntl(int fd, int command, int argument) override {
    if (interrupted()) return -1;
    if (refused(Call::kControl, fd)) return -1;
    return SystemCalls::fcntl(fd, command, argument);
  }
  dirent* readdir(DIR* entries) override {
    if (refused(Call::kList, -1)) return nullptr;
    return SystemCalls::readdir(entries);
  }

  int isatty(int fd) override {
    if (interrupted()) return 0;
    if (refused(Call::kIsTerminal, fd)) return 0;
    return then(Call::kIsTerminal, SystemCalls::isatty(fd));
  }
  int tcgetattr(int fd, struct termios* modes) override {
    if (interrupted()) return -1;
    if (refused(Call::kGetModes, fd)) return then(Call::kGetModes, -1);
    return then(Call::kGetModes, SystemCalls::tcgetattr(fd, modes));
  }
  int tcsetattr(int fd, int when, const struct termios* modes) override {
    if (interrupted()) return -1;
    if (refused(Call::kSetModes, fd)) return then(Call::kSetModes, -1);
    return then(Call::kSetModes, SystemCalls::tcsetattr(fd, when, modes));
  }
  int tcflush(int fd, int queue) override {
    if (interrupted()) return -1;
    if (refused(Call::kFlushInput, fd)) return -1;
    return SystemCalls::tcflush(fd, queue);
  }
  pid_t tcgetpgrp(int fd) override {
    if (interrupted()) return -1;
    if (refused(Call::kForeground, fd)) return -1;
    return SystemCalls::tcgetpgrp(fd);
  }
  int window_size(int fd, struct winsize* size) override {
    if (interrupted()) return -1;
    if (refused(Call::kWindowSize, fd)) return -1;
    return SystemCalls::window_size(fd, size);
  }
  int poll(struct pollfd* fds, nfds_t count, int timeout_ms) override {
    if (interrupted()) return -1;
    if (refused(Call::kPoll, count > 0 ? fds[0].fd : -1)) return -1;
    return SystemCalls::poll(fds, count, timeout_ms);
  }
  int nanosleep(const struct timespec* wanted, struct timespec* left) override {
    if (interrupted() || refused(Call::kSleep, -1)) {
      if (left != nullptr) *left = *wanted;  // nothing of it slept
      return -1;
    }
    return SystemCalls::nanosleep(wanted, left);
  }

 private:
  // Every other attempt is interrupted, so that each call is retried once.
  bool interrupted() {
    if (!interrupt_) return false;
    pending_interrupt_ = !pending_interrupt_;
    if (!pending_interrupt_) return false;
    ++interruptions_;
    errno = EINTR;
    return true;
  }

  bool refused(Call call, int fd, const char* bytes = nullptr, std::size_t count = 0) {
    const int nth = ++counts_[call];
    log_.push_back({call, fd, "", bytes ? std::string(bytes, count) : std::string()});
    const auto it = failures_.find({call, nth});
    if (it == failures_.end()) return false;
    log_.back().error = it->second;
    errno = it->second;
    return true;
  }

  // The result of the call just made, after the action asked for it ran
  // (errno as the call left it).
  template <typename Result>
  Result then(Call call, Result result) {
    const auto it = actions_.find({call, counts_[call]});
    if (it != actions_.end()) {
      const int saved = errno;
      it->second();
      errno = saved;
    }
    return result;
  }

  std::size_t shortened(Call call, std::size_t count) {
    const auto it = short_counts_.find({call, counts_[call]});
    if (it == short_counts_.end() || it->second > count) return count;
    return it->second;
  }

  std::map<std::pair<Call, int>, int> failures_;
  std::map<std::pair<Call, int>, std::size_t> short_counts_;
  std::map<std::pair<Call, int>, std::function<void()>> actions_;
  std::map<Call, int> counts_;
  std::vector<CallRecord> log_;
  bool interrupt_ = false;
  bool pending_interrupt_ = false;
  int interruptions_ = 0;
};

}  // namespace tarnwick::test
