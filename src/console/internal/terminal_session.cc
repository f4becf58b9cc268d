#include "internal/terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "base/contract.h"
#include "system/system_calls.h"

namespace tarnwick {

namespace {

// What the signal handler needs, set before the handlers are installed.
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_armed = 0;
volatile sig_atomic_t g_drawing = 0;    // a frame is being written
volatile sig_atomic_t g_continued = 0;  // stopped and continued since the last frame
int g_input_fd = -1;
int g_display_fd = -1;
bool g_have_modes = false;
struct termios g_modes {};
sigset_t g_handled;   // the signals that have the handler that ends the process
sigset_t g_stopping;  // those that have the handler that stops it
sigset_t g_blocked;   // both: held off while a handler runs
struct sigaction g_stop_action {};

constexpr char kCancel = '\x18';  // CAN: ends a control sequence cut short
constexpr char kResetAttributes[] = "\x1b[0m";
constexpr char kShowCursor[] = "\x1b[?25h";
char g_cursor[32];  // the cursor placement of the last frame, or empty
volatile sig_atomic_t g_cursor_length = 0;

std::size_t copy_out(char* to, const char* from, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
  return count;
}

// Whether the process may act on the terminal fd without being stopped for
// it (SIGTTOU): no other process group is in its foreground, or it is not
// the controlling terminal. For the handler: async-signal-safe calls only.
bool in_foreground_now(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground < 0 || foreground == ::getpgrp();
}

// As much of the bytes as the terminal takes now, without waiting for it:
// O_NONBLOCK is set on the descriptor's open file for the write and put
// back at once. (A descriptor of its own, opened on the terminal anew, would
// need the right to open it, which a run after su may not have, and would
// take a descriptor for the whole run; a dup shares the open file and its
// flags.) A terminal that is full (a stalled link) has the output it holds,
// the rest of the frames, thrown away once, to make room: the restoring
// bytes then go out as soon as it is read again. Not from the background,
// where that would stop the process (SIGTTOU). Bytes it still does not take
// (its output stopped, as Ctrl-S does) are dropped.
void write_without_waiting(int fd, const char* bytes, std::size_t count) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return;
  const bool was_blocking = (flags & O_NONBLOCK) == 0;
  if (was_blocking && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  bool flushed = false;
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN && !flushed) {
      flushed = true;
      if (in_foreground_now(fd) && ::tcflush(fd, TCOFLUSH) == 0) continue;
    }
    if (written <= 0) break;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  if (was_blocking) ::fcntl(fd, F_SETFL, flags);
}

void restore_display(int fd) {
  char bytes[64];
  std::size_t n = 0;
  if (g_drawing) bytes[n++] = kCancel;
  n += copy_out(bytes + n, kResetAttributes, sizeof kResetAttributes - 1);
  n += copy_out(bytes + n, g_cursor, static_cast<std::size_t>(g_cursor_length));
  n += copy_out(bytes + n, kShowCursor, sizeof kShowCursor - 1);
  write_without_waiting(fd, bytes, n);
}

void set_input_modes(const struct termios& modes) {
  while (::tcsetattr(g_input_fd, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
}

void restore_terminal() {
  if (!g_armed) return;
  if (g_display_fd >= 0) restore_display(g_display_fd);
  if (g_have_modes) set_input_modes(g_modes);
}

// The signal's default action from now on, and the signal raised: still
// blocked inside the handler, it is pending until it is unblocked.
void raise_with_default_action(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  ::raise(signal_number);
}

// Delivered, and so the process ended, as soon as the handler returns.
extern "C" void restore_and_end(int signal_number) {
  const int saved_errno = errno;
  restore_terminal();
  raise_with_default_action(signal_number);
  errno = saved_errno;
}

// A stop (SIGTSTP, SIGTTIN, SIGTTOU): the terminal put back as for an end
// while the process is stopped, by the signal's default action. When it is
// continued, the terminal is the run's again: the keyboard's modes as they
// were at the stop (not from the background, where that would stop the
// process again), and the display drawn whole at its next frame, over
// whatever was shown meanwhile.
extern "C" void restore_and_stop(int signal_number) {
  const int saved_errno = errno;
  struct termios at_stop {};
  const bool keep = g_armed && g_have_modes && ::tcgetattr(g_input_fd, &at_stop) == 0;
  restore_terminal();
  raise_with_default_action(signal_number);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);  // stopped here until continued
  ::sigaction(signal_number, &g_stop_action, nullptr);
  if (g_armed) {
    if (keep && in_foreground_now(g_input_fd)) set_input_modes(at_stop);
    g_continued = 1;
  }
  errno = saved_errno;
}

// Whether the default action of the signal ends the process: all but those
// that it ignores or that stop the process, and SIGKILL, which no handler
// can catch.
bool ends_by_default(int signal_number) {
  switch (signal_number) {
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGKILL:
      return false;
    default:
      return true;
  }
}

// The signals whose default action stops the process and that a handler
// can catch (SIGSTOP cannot be).
bool stops_by_default(int signal_number) {
  return signal_number == SIGTSTP || signal_number == SIGTTIN || signal_number == SIGTTOU;
}

bool has_default_action(int signal_number) {
  struct sigaction now {};
  if (::sigaction(signal_number, nullptr, &now) != 0) return false;
  return (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
}

// The handler for every signal that ends or stops the process by default
// and has that default now. A signal number the C library keeps for itself
// is refused by sigaction and passed over.
void install_handlers() {
  sigemptyset(&g_handled);
  sigemptyset(&g_stopping);
  sigemptyset(&g_blocked);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    const bool ends = ends_by_default(signal_number);
    if (!ends && !stops_by_default(signal_number)) continue;
    if (!has_default_action(signal_number)) continue;
    sigaddset(ends ? &g_handled : &g_stopping, signal_number);
    sigaddset(&g_blocked, signal_number);
  }
  struct sigaction action {};
  action.sa_handler = restore_and_end;
  action.sa_mask = g_blocked;  // one restore at a time
  action.sa_flags = 0;
  g_stop_action = action;
  g_stop_action.sa_handler = restore_and_stop;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&g_handled, signal_number) == 1) ::sigaction(signal_number, &action, nullptr);
    if (sigismember(&g_stopping, signal_number) == 1) {
      ::sigaction(signal_number, &g_stop_action, nullptr);
    }
  }
}

void remove_handlers() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&g_blocked, signal_number) == 1) {
      ::sigaction(signal_number, &default_action, nullptr);
    }
  }
  sigemptyset(&g_handled);
  sigemptyset(&g_stopping);
  sigemptyset(&g_blocked);
}

// Whether fd is the controlling terminal and another process group is in
// its foreground. A terminal that is not the controlling one has no
// foreground to be left out of.
bool in_background(int fd) {
  const pid_t foreground = sys::foreground_group(fd);
  return foreground >= 0 && foreground != ::getpgrp();
}

}  // namespace

TerminalSession::TerminalSession(int input_fd, int display_fd) : input_fd_(input_fd) {
  TARNWICK_ASSERT(!g_active, "one terminal session at a time");
  g_active = 1;

  // A run started in the background (`tarnwick ... &`) leaves the terminal's
  // modes alone: changing them from there would stop the process.
  input_modes_saved_ =
      input_fd >= 0 && !in_background(input_fd) && sys::get_modes(input_fd, &saved_modes_) == 0;

  g_input_fd = input_fd;
  g_display_fd = display_fd;
  g_cursor_length = 0;
  g_drawing = 0;
  g_have_modes = input_modes_saved_;
  g_modes = saved_modes_;
  if (input_modes_saved_ || display_fd >= 0) {
    g_armed = 1;
    install_handlers();
  }

  if (input_modes_saved_) {
    struct termios quiet = saved_modes_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ISIG);
    (void)sys::set_modes(input_fd, &quiet);
  }
}

TerminalSession::~TerminalSession() {
  restore();
  remove_handlers();
  g_display_fd = -1;
  g_have_modes = false;
  g_active = 0;
}

bool TerminalSession::active() { return g_active != 0; }

void TerminalSession::restore() {
  if (restored_) {
    return;
  }
  restored_ = true;
  if (input_modes_saved_) {
    (void)sys::set_modes(input_fd_, &saved_modes_);
  }
  g_armed = 0;
}

bool continued_since_last_frame() {
  if (!g_continued) return false;
  g_continued = 0;
  return true;
}

FrameWrite::FrameWrite() { g_drawing = 1; }

FrameWrite::~FrameWrite() { g_drawing = 0; }

void set_restore_cursor(unsigned row, unsigned column) {
  // "ESC [ row ; column H", formed by hand: the handler only copies it out.
  char digits[2][12];
  int lengths[2] = {0, 0};
  const unsigned values[2] = {row, column};
  for (int i = 0; i < 2; ++i) {
    unsigned value = values[i];
    do {
      digits[i][lengths[i]++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
  }
  // The handler never sees the placement half changed.
  sigset_t old_mask;
  ::sigprocmask(SIG_BLOCK, &g_blocked, &old_mask);
  int n = 0;
  g_cursor[n++] = '\x1b';
  g_cursor[n++] = '[';
  for (int i = 0; i < 2; ++i) {
    while (lengths[i] > 0) g_cursor[n++] = digits[i][--lengths[i]];
    g_cursor[n++] = i == 0 ? ';' : 'H';
  }
  g_cursor_length = n;
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

}  // namespace tarnwick
