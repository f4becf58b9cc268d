/*
 * Sends file, terminal and timing calls through one replaceable object and settles interruptions
 * on top of it. Functions in sys reach a virtual method through g_calls, which makes a single
 * attempt, and the loop around it decides whether to try again. A failure leaves errno from the
 * last attempt, so a caller must read it before its next call. The pointer is shared by the whole
 * process, so a swap reaches later calls everywhere, but monotonic_ms asks the clock directly.
 */
#include "system/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tarnwick {

// The :: matters in these methods: without it the name would find the member itself, which would
// call itself without end.
int SystemCalls::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int SystemCalls::openat(int dir, const char* name, int flags, mode_t mode) {
  return ::openat(dir, name, flags, mode);
}
ssize_t SystemCalls::read(int fd, void* buffer, std::size_t count) {
  return ::read(fd, buffer, count);
}
ssize_t SystemCalls::write(int fd, const void* bytes, std::size_t count) {
  return ::write(fd, bytes, count);
}
int SystemCalls::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int SystemCalls::fsync(int fd) { return ::fsync(fd); }
int SystemCalls::syncfs(int fd) { return ::syncfs(fd); }
int SystemCalls::sync_file_range(int fd, off_t from, off_t count, unsigned flags) {
  return ::sync_file_range(fd, from, count, flags);
}
int SystemCalls::close(int fd) { return ::close(fd); }
int SystemCalls::fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int SystemCalls::stat(const char* path, struct stat* info) { return ::stat(path, info); }
int SystemCalls::fstatat(int dir, const char* name, struct stat* info, int flags) {
  return ::fstatat(dir, name, info, flags);
}
int SystemCalls::access(const char* path, int mode) { return ::access(path, mode); }
int SystemCalls::fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int SystemCalls::fcntl_lock(int fd, int command, struct flock* lock) {
  return ::fcntl(fd, command, lock);
}
int SystemCalls::flock(int fd, int operation) { return ::flock(fd, operation); }
DIR* SystemCalls::fdopendir(int fd) { return ::fdopendir(fd); }
dirent* SystemCalls::readdir(DIR* entries) { return ::readdir(entries); }
int SystemCalls::closedir(DIR* entries) { return ::closedir(entries); }
char* SystemCalls::getcwd(char* buffer, std::size_t size) { return ::getcwd(buffer, size); }
int SystemCalls::dup2(int from, int to) { return ::dup2(from, to); }
int SystemCalls::isatty(int fd) { return ::isatty(fd); }
int SystemCalls::tcgetattr(int fd, struct termios* modes) { return ::tcgetattr(fd, modes); }
int SystemCalls::tcsetattr(int fd, int when, const struct termios* modes) {
  return ::tcsetattr(fd, when, modes);
}
int SystemCalls::tcflush(int fd, int queue) { return ::tcflush(fd, queue); }
pid_t SystemCalls::tcgetpgrp(int fd) { return ::tcgetpgrp(fd); }
int SystemCalls::window_size(int fd, struct winsize* size) { return ::ioctl(fd, TIOCGWINSZ, size); }
int SystemCalls::poll(struct pollfd* fds, nfds_t count, int timeout_ms) {
  return ::poll(fds, count, timeout_ms);
}
int SystemCalls::nanosleep(const struct timespec* wanted, struct timespec* left) {
  return ::nanosleep(wanted, left);
}

namespace {

SystemCalls g_system;
SystemCalls* g_calls = &g_system;

// A call made again for as long as a signal interrupts it (EINTR), which is
// how the calls of this layer take an interruption. Those whose result
// tells it another way have loops of their own (isatty, and readdir and
// fdopendir, which give a pointer), and so have those that go on for the
// time left (poll, nanosleep); close is never made again (an interrupted
// close has released its descriptor all the same).
template <typename Attempt>
auto retried(Attempt attempt) {
  for (;;) {
    const auto result = attempt();
    // errno counts only after a negative result, since a success may leave an old value there. A
    // read that gives 0 beside a stale EINTR is returned as the end of the file, not tried again.
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace

void use_system_calls(SystemCalls* calls) { g_calls = calls != nullptr ? calls : &g_system; }

namespace sys {

int open(const char* path, int flags, mode_t mode) {
  return retried([&] { return g_calls->open(path, flags, mode); });
}

int open_at(int dir, const char* name, int flags, mode_t mode) {
  return retried([&] { return g_calls->openat(dir, name, flags, mode); });
}

ssize_t read(int fd, char* buffer, std::size_t count) {
  return retried([&] { return g_calls->read(fd, buffer, count); });
}

int write_all(int fd, const char* bytes, std::size_t count, bool (*cut_short)()) {
  while (count > 0) {
    // The return type is spelled out because -1 is an int and write gives ssize_t, which deduction
    // would reject. ECANCELED is not EINTR, so retried hands it straight back.
    const ssize_t written = retried([&]() -> ssize_t {
      if (cut_short != nullptr && cut_short()) {
        errno = ECANCELED;
        return -1;
      }
      return g_calls->write(fd, bytes, count);
    });
    if (written < 0) return errno;
    // Without this, a write that takes nothing would be repeated for ever, as count would not
    // shrink.
    if (written == 0) return ENOSPC;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return 0;
}

int truncate_to_zero(int fd) {
  return retried([&] { return g_calls->ftruncate(fd, 0); });
}

int fsync(int fd) {
  return retried([&] { return g_calls->fsync(fd); });
}

int sync_file_system(int fd) {
  return retried([&] { return g_calls->syncfs(fd); });
}

void start_write_back(int fd, off_t from, off_t count) {
  (void)retried([&] { return g_calls->sync_file_range(fd, from, count, SYNC_FILE_RANGE_WRITE); });
}

int close(int fd) {
  const int result = g_calls->close(fd);
  // The descriptor is gone, so this counts as closed: OwnedFd::close then gives 0 rather than
  // EINTR.
  if (result != 0 && errno == EINTR) return 0;
  return result;
}

int fstat(int fd, struct stat* info) {
  return retried([&] { return g_calls->fstat(fd, info); });
}

int stat(const char* path, struct stat* info) {
  return retried([&] { return g_calls->stat(path, info); });
}

int stat_at(int dir, const char* name, struct stat* info, int flags) {
  return retried([&] { return g_calls->fstatat(dir, name, info, flags); });
}

int access(const char* path, int mode) {
  return retried([&] { return g_calls->access(path, mode); });
}

int fcntl(int fd, int command, int argument) {
  return retried([&] { return g_calls->fcntl(fd, command, argument); });
}

int set_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  // F_SETFL replaces the status flags as a set, so the present ones are read first and only
  // O_NONBLOCK is cleared. If that read fails, nothing is set.
  return flags < 0 ? -1 : fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int lock_records(int fd, LockKind kind) {
  // The braces zero l_pid too, which F_OFD_SETLK requires: it fails with EINVAL otherwise.
  struct flock lock {};
  lock.l_type = kind == LockKind::kExclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however long it grows
  return retried([&] { return g_calls->fcntl_lock(fd, F_OFD_SETLK, &lock); });
}

int lock_file(int fd, LockKind kind) {
  const int operation = (kind == LockKind::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  return retried([&] { return g_calls->flock(fd, operation); });
}

// Its open looks at the folder (fstat, fcntl) before the listing is made;
// an interruption of either leaves the folder as it was, and it is tried
// again.
DIR* open_listing(int fd) {
  for (;;) {
    DIR* const entries = g_calls->fdopendir(fd);
    if (entries != nullptr || errno != EINTR) return entries;
  }
}

int read_entry(DIR* entries, const dirent*& entry) {
  for (;;) {
    // readdir gives nullptr both at the end and on failure, but leaves errno alone at the end.
    // Clearing it in every round tells the two apart and keeps an earlier EINTR from being seen
    // again.
    errno = 0;
    entry = g_calls->readdir(entries);
    if (entry != nullptr || errno == 0) return 0;
    if (errno != EINTR) return errno;  // an interrupted step is taken again
  }
}

void close_listing(DIR* entries) { (void)g_calls->closedir(entries); }

char* working_directory(char* buffer, std::size_t size) { return g_calls->getcwd(buffer, size); }

int duplicate(int from, int to) {
  return retried([&] { return g_calls->dup2(from, to); });
}

bool is_terminal(int fd) {
  for (;;) {
    // isatty says no with 0, not -1, so retried would take an interrupted look as a final answer.
    if (g_calls->isatty(fd) == 1) return true;
    if (errno != EINTR) return false;
  }
}

int get_modes(int fd, struct termios* modes) {
  return retried([&] { return g_calls->tcgetattr(fd, modes); });
}

int set_modes(int fd, const struct termios* modes) {
  return retried([&] { return g_calls->tcsetattr(fd, TCSANOW, modes); });
}

int discard_typed(int fd) {
  return retried([&] { return g_calls->tcflush(fd, TCIFLUSH); });
}

pid_t foreground_group(int fd) {
  return retried([&] { return g_calls->tcgetpgrp(fd); });
}

int terminal_size(int fd, struct winsize* size) {
  return retried([&] { return g_calls->window_size(fd, size); });
}

int wait_for_input(int fd, int timeout_ms) {
  // A fixed deadline keeps interruptions from stretching the wait: with 500 ms asked and a signal
  // after 200, the next poll gets 300.
  const std::int64_t deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    const std::int64_t left = deadline - monotonic_ms();
    struct pollfd waiting {};
    waiting.fd = fd;
    waiting.events = POLLIN;
    // poll takes a negative timeout as a wait without end, so a passed deadline becomes 0, a look
    // without waiting. A negative timeout_ms comes out as 0 too.
    const int ready = g_calls->poll(&waiting, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready;
    return (waiting.revents & POLLIN) != 0 ? 1 : 0;
  }
}

void pause_for(int ms) {
  struct timespec left {};
  left.tv_sec = ms / 1000;
  // 1500 ms become 1 s and 500,000,000 ns; nanosleep refuses a nanosecond part of a whole second
  // or more.
  left.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
  // The time left overwrites the time wanted, so each round sleeps only the rest. Any other
  // failure, such as EINVAL for a negative ms, ends the pause at once.
  while (g_calls->nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::int64_t monotonic_ms() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Both parts are cut to whole milliseconds, not rounded: 12 s and 345,678,901 ns give 12345.
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace sys

}  // namespace tarnwick
