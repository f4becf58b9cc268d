#include "console/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tarnwick {

namespace {

constexpr int kPauseMs = 500;
constexpr int kSettleMs = 50;

std::int64_t now_ms() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void sleep_ms(int ms) {
  struct timespec left {};
  left.tv_sec = ms / 1000;
  left.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// One byte; false at end of input or on an error other than EINTR.
bool read_byte(int fd) {
  char byte;
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) {
      return true;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    return false;
  }
}

void discard_for(int fd, int window_ms) {
  const std::int64_t deadline = now_ms() + window_ms;
  for (;;) {
    const std::int64_t left = deadline - now_ms();
    if (left <= 0) {
      return;
    }
    struct pollfd waiting {};
    waiting.fd = fd;
    waiting.events = POLLIN;
    const int ready = ::poll(&waiting, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0 || (waiting.revents & POLLIN) == 0) {
      return;
    }
    char sink[64];
    const ssize_t n = ::read(fd, sink, sizeof sink);
    if (n <= 0 && !(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

}  // namespace

bool at_the_console() { return ::isatty(0) == 1 && ::isatty(1) == 1; }

void wait_for_key() { wait_for_key_on(0, kPauseMs, kSettleMs); }

void wait_for_key_on(int fd, int pause_ms, int settle_ms) {
  struct termios saved {};
  if (::tcgetattr(fd, &saved) != 0) {
    return;
  }
  sleep_ms(pause_ms);
  ::tcflush(fd, TCIFLUSH);

  struct termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &raw);

  if (read_byte(fd)) {
    discard_for(fd, settle_ms);
  }
  ::tcsetattr(fd, TCSANOW, &saved);
}

}  // namespace tarnwick
