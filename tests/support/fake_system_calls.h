// A stand-in behind the program's system calls: every call is made for real
// unless the test asked for it to fail, come up short or be interrupted, and
// each call is written down; a test may have something happen right after a
// given call (a signal arriving, say). Installed for the lifetime of the
// object.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "system/system_calls.h"

namespace tarnwick::test {

// kList: opening a folder's listing and each step of it; kDuplicate: dup2;
// the terminal and the keyboard below.
enum class Call {
  kOpen,
  kRead,
  kWrite,
  kTruncate,
  kSync,
  kSyncFileSystem,
  kClose,
  kStat,
  kAccess,
  kControl,
  kLock,   // a record lock (fcntl)
  kFlock,  // a flock lock
  kList,
  kWorkingDirectory,
  kDuplicate,
  kWriteBack,  // sync_file_range: the hint to start writing to disk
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
  // The count a read or a write was given.
  std::size_t asked = 0;
};

class FakeSystemCalls : public SystemCalls {
 public:
  FakeSystemCalls() { use_system_calls(this); }
  ~FakeSystemCalls() override { use_system_calls(nullptr); }
  FakeSystemCalls(const FakeSystemCalls&) = delete;
  FakeSystemCalls& operator=(const FakeSystemCalls&) = delete;

  // The nth call of its kind (from 1) fails with error and is not made.
  void fail(Call call, int nth, int error) { failures_[{call, nth}] = error; }
  // Just before the nth call of its kind (from 1) is made, action runs: a
  // file can be swapped between what the program tested and what it opens.
  void at(Call call, int nth, std::function<void()> action) {
    actions_[{call, nth}] = std::move(action);
  }
  // The first call of its kind on the descriptor that an open of a file of
  // this name (the last part of its path) gave fails with error and is not
  // made; for Call::kOpen, the first open of a file of this name.
  void fail_on_file(Call call, const std::string& name, int error) {
    file_failures_.push_back({call, name, error, -1});
  }
  // The nth read or write of its kind handles at most count bytes.
  void shorten(Call call, int nth, std::size_t count) { short_counts_[{call, nth}] = count; }
  // Right after the nth call of its kind (made, or failed as asked), action
  // runs: for instance raise(SIGTERM), a signal that arrives just then.
  void after(Call call, int nth, std::function<void()> action) {
    after_actions_[{call, nth}] = std::move(action);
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

  // One override a call of the layer, alike on purpose: each is spelled out
  // as plainly as the call it stands in for, so that what is faked and how
  // can be read at its place (a macro or a table would hide it).
  int open(const char* path, int flags, mode_t mode) override {
    if (interrupted() || refused(Call::kOpen, -1)) return -1;
    log_.back().path = path;
    if (refused_by_name(path)) return -1;
    const int fd = SystemCalls::open(path, flags, mode);
    log_.back().fd = fd;
    if (fd >= 0) opened(path, fd);
    return fd;
  }
  // An open in a folder is an open too, written down by the path it reaches:
  // the folder's path, as the system has it, and the name.
  int openat(int dir, const char* name, int flags, mode_t mode) override {
    if (interrupted() || refused(Call::kOpen, -1)) return -1;
    log_.back().path = path_of(dir) + "/" + name;
    if (refused_by_name(log_.back().path)) return -1;
    const int fd = SystemCalls::openat(dir, name, flags, mode);
    log_.back().fd = fd;
    if (fd >= 0) opened(log_.back().path, fd);
    return fd;
  }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    if (interrupted() || refused(Call::kRead, fd)) return -1;
    log_.back().asked = count;
    return SystemCalls::read(fd, buffer, shortened(Call::kRead, count));
  }
  ssize_t write(int fd, const void* bytes, std::size_t count) override {
    if (interrupted() || refused(Call::kWrite, fd, static_cast<const char*>(bytes), count)) {
      return -1;
    }
    log_.back().asked = count;
    const std::size_t taken = shortened(Call::kWrite, count);
    log_.back().bytes.resize(taken);
    return then(Call::kWrite, SystemCalls::write(fd, bytes, taken));
  }
  int ftruncate(int fd, off_t length) override {
    if (interrupted() || refused(Call::kTruncate, fd)) return -1;
    return SystemCalls::ftruncate(fd, length);
  }
  int fsync(int fd) override {
    if (interrupted() || refused(Call::kSync, fd)) return -1;
    return SystemCalls::fsync(fd);
  }
  int syncfs(int fd) override {
    if (interrupted() || refused(Call::kSyncFileSystem, fd)) return -1;
    return SystemCalls::syncfs(fd);
  }
  int sync_file_range(int fd, off_t from, off_t count, unsigned flags) override {
    if (interrupted() || refused(Call::kWriteBack, fd)) return -1;
    return SystemCalls::sync_file_range(fd, from, count, flags);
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
    if (interrupted() || refused(Call::kStat, fd)) return -1;
    return SystemCalls::fstat(fd, info);
  }
  int stat(const char* path, struct stat* info) override {
    if (interrupted() || refused(Call::kStat, -1)) return -1;
    log_.back().path = path;
    return SystemCalls::stat(path, info);
  }
  int fstatat(int dir, const char* name, struct stat* info, int flags) override {
    if (interrupted() || refused(Call::kStat, dir)) return -1;
    return SystemCalls::fstatat(dir, name, info, flags);
  }
  int access(const char* path, int mode) override {
    if (interrupted() || refused(Call::kAccess, -1)) return -1;
    return SystemCalls::access(path, mode);
  }
  int fcntl(int fd, int command, int argument) override {
    if (interrupted() || refused(Call::kControl, fd)) return -1;
    return SystemCalls::fcntl(fd, command, argument);
  }
  int fcntl_lock(int fd, int command, struct flock* lock) override {
    if (interrupted() || refused(Call::kLock, fd)) return -1;
    return SystemCalls::fcntl_lock(fd, command, lock);
  }
  int flock(int fd, int operation) override {
    if (interrupted() || refused(Call::kFlock, fd)) return -1;
    return SystemCalls::flock(fd, operation);
  }
  DIR* fdopendir(int fd) override {
    if (interrupted() || refused(Call::kList, fd)) return nullptr;
    return SystemCalls::fdopendir(fd);
  }
  dirent* readdir(DIR* entries) override {
    if (interrupted() || refused(Call::kList, -1)) return nullptr;
    return SystemCalls::readdir(entries);
  }
  char* getcwd(char* buffer, std::size_t size) override {
    if (refused(Call::kWorkingDirectory, -1)) return nullptr;
    return SystemCalls::getcwd(buffer, size);
  }
  int dup2(int from, int to) override {
    if (interrupted() || refused(Call::kDuplicate, to)) return -1;
    return SystemCalls::dup2(from, to);
  }

  int isatty(int fd) override {
    if (interrupted() || refused(Call::kIsTerminal, fd)) return 0;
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
    if (interrupted() || refused(Call::kFlushInput, fd)) return -1;
    return SystemCalls::tcflush(fd, queue);
  }
  pid_t tcgetpgrp(int fd) override {
    if (interrupted() || refused(Call::kForeground, fd)) return -1;
    return SystemCalls::tcgetpgrp(fd);
  }
  int window_size(int fd, struct winsize* size) override {
    if (interrupted() || refused(Call::kWindowSize, fd)) return -1;
    return SystemCalls::window_size(fd, size);
  }
  int poll(struct pollfd* fds, nfds_t count, int timeout_ms) override {
    if (interrupted() || refused(Call::kPoll, count > 0 ? fds[0].fd : -1)) return -1;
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
    const auto action = actions_.find({call, nth});
    if (action != actions_.end()) action->second();
    const auto it = failures_.find({call, nth});
    int error = it == failures_.end() ? 0 : it->second;
    for (FileFailure& failure : file_failures_) {
      if (error == 0 && failure.call == call && failure.fd == fd && fd >= 0) {
        error = failure.error;
        failure.fd = -1;  // only the first call fails
      }
    }
    if (error == 0) return false;
    log_.back().error = error;
    errno = error;
    return true;
  }

  static std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

  // The path of the folder open on a descriptor.
  static std::string path_of(int dir) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(dir);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?";
  }

  // Whether an open of this path is to fail.
  bool refused_by_name(const std::string& path) {
    for (FileFailure& failure : file_failures_) {
      if (failure.call == Call::kOpen && failure.name == name_of(path) && !failure.armed) {
        failure.armed = true;
        log_.back().error = failure.error;
        errno = failure.error;
        return true;
      }
    }
    return false;
  }

  // An open of a file with a failure waiting gives it its descriptor.
  void opened(const std::string& path, int fd) {
    const std::string name = name_of(path);
    for (FileFailure& failure : file_failures_) {
      if (failure.call != Call::kOpen && failure.name == name && failure.fd < 0 && !failure.armed) {
        failure.fd = fd;
        failure.armed = true;
      }
    }
  }

  // The result of the call just made, after the action asked for it ran
  // (errno as the call left it).
  template <typename Result>
  Result then(Call call, Result result) {
    const auto it = after_actions_.find({call, counts_[call]});
    if (it != after_actions_.end()) {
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

  struct FileFailure {
    Call call;
    std::string name;
    int error;
    int fd;              // the descriptor its open gave, -1 before and after
    bool armed = false;  // its open was seen (made, or for kOpen refused)
  };

  std::map<std::pair<Call, int>, int> failures_;
  std::vector<FileFailure> file_failures_;
  std::map<std::pair<Call, int>, std::size_t> short_counts_;
  std::map<std::pair<Call, int>, std::function<void()>> actions_;        // before a call
  std::map<std::pair<Call, int>, std::function<void()>> after_actions_;  // after it
  std::map<Call, int> counts_;
  std::vector<CallRecord> log_;
  bool interrupt_ = false;
  bool pending_interrupt_ = false;
  int interruptions_ = 0;
};

}  // namespace tarnwick::test
