#include "internal/signal_safe_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick {

namespace {

// Output that the user stopped (Ctrl-S) started again: flow control turned
// off, the only change that starts it (tcflow's TCOON starts only what a
// TCOOFF stopped). before: the modes to put back after the write; turning
// flow control on again leaves the output going. False when flow control
// was off already, or the modes could not be changed.
bool start_stopped_output(int fd, struct termios& before) {
  if (::tcgetattr(fd, &before) != 0 || (before.c_iflag & IXON) == 0) return false;
  struct termios no_flow_control = before;
  no_flow_control.c_iflag &= ~static_cast<tcflag_t>(IXON);
  return ::tcsetattr(fd, TCSANOW, &no_flow_control) == 0;
}

}  // namespace

bool may_act_on(pid_t foreground) { return foreground < 0 || foreground == ::getpgrp(); }

bool may_act_now(int fd) { return may_act_on(::tcgetpgrp(fd)); }

void set_modes_now(int fd, const struct termios& modes) {
  while (::tcsetattr(fd, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
}

void write_without_waiting(int fd, const char* bytes, std::size_t count) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return;
  const bool was_blocking = (flags & O_NONBLOCK) == 0;
  if (was_blocking && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  bool flushed = false;
  bool tried_start = false;
  bool started = false;
  struct termios before_start {};
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      if (!flushed) {
        flushed = true;
        if (::tcflush(fd, TCOFLUSH) == 0) continue;
      }
      if (!tried_start) {
        tried_start = true;
        started = start_stopped_output(fd, before_start);
        if (started) continue;
      }
    }
    if (written <= 0) break;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  if (started) set_modes_now(fd, before_start);
  if (was_blocking) ::fcntl(fd, F_SETFL, flags);
}

}  // namespace tarnwick
