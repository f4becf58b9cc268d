#include "console/keyboard.h"

#include <termios.h>

#include <cstdint>
#include <optional>

#include "internal/terminal_session.h"
#include "system/system_calls.h"

namespace tarnwick {

namespace {

constexpr int kKeyboard = 0;  // standard input
constexpr int kPauseMs = 500;
constexpr int kSettleMs = 50;

// One byte; false at end of input or on an error.
bool read_byte(int fd) {
  char byte;
  return sys::read(fd, &byte, 1) == 1;
}

void discard_for(int fd, int window_ms) {
  const std::int64_t deadline = sys::monotonic_ms() + window_ms;
  for (;;) {
    const std::int64_t left = deadline - sys::monotonic_ms();
    if (left <= 0) {
      return;
    }
    if (sys::wait_for_input(fd, static_cast<int>(left)) <= 0) {
      return;
    }
    char sink[64];
    if (sys::read(fd, sink, sizeof sink) <= 0) {
      return;
    }
  }
}

}  // namespace

bool at_the_console() { return sys::is_terminal(0) && sys::is_terminal(1); }

void wait_for_key() {
  std::optional<TerminalSession> own;  // on the stack: the wait allocates nothing
  TerminalSession* session = TerminalSession::current();
  if (session == nullptr) session = &own.emplace(-1, -1);
  // Asked now, not at the start: standard output may have been moved onto
  // the terminal since (off a dayfile), with the keyboard not yet held.
  session->take_keyboard(kKeyboard);
  wait_for_key_on(kKeyboard, kPauseMs, kSettleMs);
}

void wait_for_key_on(int fd, int pause_ms, int settle_ms) {
  struct termios saved {};
  if (sys::get_modes(fd, &saved) != 0) {
    return;
  }
  sys::pause_for(pause_ms);
  (void)sys::discard_typed(fd);

  struct termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
  // With ICANON off, these two make the read block until one byte is there, with no timeout.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  (void)sys::set_modes(fd, &raw);

  if (read_byte(fd)) {
    discard_for(fd, settle_ms);
  }
  (void)sys::set_modes(fd, &saved);
}

}  // namespace tarnwick
