#include "internal/terminal_session.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "console/system_calls.h"
#include "run/contract.h"

namespace tarnwick {

namespace {

// What the signal handler needs, set before the handlers are installed.
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_armed = 0;
int g_input_fd = -1;
int g_display_fd = -1;
bool g_have_modes = false;
struct termios g_modes {};

constexpr char kResetAttributes[] = "\x1b[0m";
constexpr char kShowCursor[] = "\x1b[?25h";
char g_cursor[32];  // the cursor placement of the last frame, or empty
volatile sig_atomic_t g_cursor_length = 0;

void write_ignoring_failure(int fd, const char* bytes, std::size_t count) {
  const ssize_t ignored = ::write(fd, bytes, count);
  (void)ignored;
}

extern "C" void restore_and_end(int signal_number) {
  const int saved_errno = errno;
  if (g_armed) {
    if (g_display_fd >= 0) {
      write_ignoring_failure(g_display_fd, kResetAttributes, sizeof kResetAttributes - 1);
      write_ignoring_failure(g_display_fd, g_cursor, static_cast<std::size_t>(g_cursor_length));
      write_ignoring_failure(g_display_fd, kShowCursor, sizeof kShowCursor - 1);
    }
    if (g_have_modes) {
      ::tcsetattr(g_input_fd, TCSANOW, &g_modes);
    }
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  // Still blocked inside the handler: delivered, with the default action,
  // as soon as the handler returns.
  ::raise(signal_number);
  errno = saved_errno;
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
  if (!in_background(input_fd) && sys::get_modes(input_fd, &saved_modes_) == 0) {
    input_modes_saved_ = true;
    struct termios quiet = saved_modes_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ISIG);
    (void)sys::set_modes(input_fd, &quiet);
  }

  g_input_fd = input_fd;
  g_display_fd = display_fd;
  g_cursor_length = 0;
  g_have_modes = input_modes_saved_;
  g_modes = saved_modes_;
  g_armed = 1;

  struct sigaction action {};
  action.sa_handler = restore_and_end;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  action.sa_flags = 0;
  ::sigaction(SIGTERM, &action, &old_term_);
  ::sigaction(SIGHUP, &action, &old_hup_);
}

TerminalSession::~TerminalSession() {
  restore();
  ::sigaction(SIGTERM, &old_term_, nullptr);
  ::sigaction(SIGHUP, &old_hup_, nullptr);
  g_display_fd = -1;
  g_have_modes = false;
  g_active = 0;
}

void TerminalSession::restore() {
  if (restored_) {
    return;
  }
  restored_ = true;
  g_armed = 0;
  if (input_modes_saved_) {
    (void)sys::set_modes(input_fd_, &saved_modes_);
  }
}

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
  int n = 0;
  g_cursor[n++] = '\x1b';
  g_cursor[n++] = '[';
  for (int i = 0; i < 2; ++i) {
    while (lengths[i] > 0) g_cursor[n++] = digits[i][--lengths[i]];
    g_cursor[n++] = i == 0 ? ';' : 'H';
  }
  g_cursor_length = n;
}

HoldTerminationSignals::HoldTerminationSignals() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &held, &old_mask_);
}

HoldTerminationSignals::~HoldTerminationSignals() {
  ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

}  // namespace tarnwick
