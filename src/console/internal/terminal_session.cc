#include "internal/terminal_session.h"

#include <signal.h>
#include <termios.h>
#include <ucontext.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "base/contract.h"
#include "internal/control_sequences.h"
#include "internal/signal_safe_terminal.h"
#include "system/system_calls.h"

namespace tarnwick {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<unsigned>::is_always_lock_free,
              "the signal handlers read these: only a lock-free atomic is safe there");

// The session's state, shared with its signal handlers: one copy of each
// fact, with who sets it and while it holds. A handler can come at any
// moment, so what the program changes while the handlers are in place is an
// atomic, and what an atomic guards is complete before the atomic says so.
struct SessionState {
  // The session in place, or nullptr: set by its constructor and cleared by
  // its destructor. The handlers do not read it.
  TerminalSession* current = nullptr;

  // The keyboard whose modes are the session's, or -1: set by take_keyboard
  // once modes_before holds its modes, before they are changed; -1 again
  // once finish() has put them back.
  std::atomic<int> keyboard{-1};
  // The keyboard's modes before the session changed them: while keyboard is
  // not -1.
  struct termios modes_before {};

  // The terminal drawn on, or -1 (stream mode, and after finish(), the last
  // frame having put it back): set by the constructor.
  std::atomic<int> display{-1};
  // The console's cursor as of the last frame, row << 16 | column, or 0
  // before the first: set by set_restore_cursor in one store, so that a
  // handler never sees it half changed.
  std::atomic<unsigned> cursor{0};
  // A frame is being written: set and cleared by FrameWrite.
  std::atomic<bool> in_frame{false};
  // A stop came while a frame was written: set by the stop handler, cleared
  // as the next frame begins.
  std::atomic<bool> frame_cut{false};

  // The signals that have the session's handlers (those that end or stop
  // the process by default and had that default when the handlers were
  // installed), and of them those that stop it: set before the handlers
  // are installed, emptied after they are removed. Empty while none are.
  sigset_t handled;
  sigset_t stopping;
  // The handlers are installed: set as they are, cleared as they are removed.
  bool installed = false;
  // SIGCONT has the continue handler: set with the others.
  bool continue_handled = false;

  // A stop gave the terminal back (from its foreground), and no continue in
  // the foreground has taken it again since: set and cleared by the
  // handlers.
  std::atomic<bool> given_back{false};
  // The keyboard's modes at that stop, to be in force again when the
  // terminal is taken back: while given_back and keyboard_at_stop.
  struct termios modes_at_stop {};
  bool keyboard_at_stop = false;
  // A continue came while a stop handler was on its way to stopping (or
  // about to start, its signal already taken): the continue wins over that
  // stop. Set by the continue handler, cleared by the stop handler as it
  // ends.
  std::atomic<bool> continued_in_stop{false};
  // The terminal was taken back since the display last asked: its next
  // frame is drawn whole. Set by the handlers, cleared by
  // continued_since_last_frame().
  std::atomic<bool> redraw{false};
};

SessionState g_session;

// The display's restore: CAN first when a frame was cut, then the
// attributes reset, the cursor of the last frame, the cursor shown.
void put_display_back(int fd) {
  char bytes[1 + control::kLongestRestore];
  std::size_t n = 0;
  if (g_session.in_frame) bytes[n++] = control::kCancel;
  const unsigned cursor = g_session.cursor;
  n += control::put_restore(bytes + n, cursor >> 16, cursor & 0xFFFF);
  write_without_waiting(fd, bytes, n);
}

// The terminal put back for a signal, where the run is in its foreground:
// the display restored, the keyboard's modes as before the session. Whether
// anything was put back.
bool put_terminal_back() {
  bool put_back = false;
  const int display = g_session.display;
  if (display >= 0 && may_act_now(display)) {
    put_display_back(display);
    put_back = true;
  }
  const int keyboard = g_session.keyboard;
  if (keyboard >= 0 && may_act_now(keyboard)) {
    set_modes_now(keyboard, g_session.modes_before);
    put_back = true;
  }
  return put_back;
}

// After a continue: in the terminal's foreground, the terminal taken again
// if a stop gave it back (the keyboard's modes of the stop in force, the
// display drawn whole at its next frame). In the background nothing: the
// continue that brings the run to the foreground takes it.
void take_terminal_back() {
  if (!g_session.given_back) return;
  const int keyboard = g_session.keyboard;
  const int terminal = keyboard >= 0 ? keyboard : g_session.display.load();
  if (terminal < 0 || !may_act_now(terminal)) return;
  if (keyboard >= 0 && g_session.keyboard_at_stop) set_modes_now(keyboard, g_session.modes_at_stop);
  g_session.given_back = false;
  g_session.redraw = true;
}

// The signal's action: a disposition (SIG_DFL, SIG_IGN), with no mask since
// it runs no code, or a handler of the session's, which runs with the
// session's signals held off (one restore at a time).
void set_action(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  if (handler != SIG_DFL && handler != SIG_IGN) action.sa_mask = g_session.handled;
  ::sigaction(signal_number, &action, nullptr);
}

extern "C" void give_back_and_stop(int signal_number);

// The stop handler's action, put back after each stop.
void install_stop_handler(int signal_number) { set_action(signal_number, give_back_and_stop); }

// Delivered, and so the process ended, as soon as the handler returns.
extern "C" void put_back_and_end(int signal_number) {
  const int saved_errno = errno;
  put_terminal_back();
  set_action(signal_number, SIG_DFL);
  ::raise(signal_number);  // held off in the handler: pending until it returns
  errno = saved_errno;
}

// The stop itself, the signal's default action: the signal raised while it
// is held off (as it is in its handler), then let through, so that the
// process stops here until it is continued. Unless a continue came since
// the signal was taken: the raised stop is then thrown away (an ignored
// signal is no longer pending). A continue that comes after the raise
// throws the pending stop away by itself, as the system does with any.
void stop_unless_continued(int signal_number) {
  set_action(signal_number, SIG_DFL);
  ::raise(signal_number);
  if (g_session.continued_in_stop) {
    set_action(signal_number, SIG_IGN);
  } else {
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigset_t in_handler;
    ::sigprocmask(SIG_UNBLOCK, &just_this, &in_handler);  // stopped here until continued
    ::sigprocmask(SIG_SETMASK, &in_handler, nullptr);
  }
  install_stop_handler(signal_number);
}

// A stop (SIGTSTP, SIGTTIN, SIGTTOU): the terminal given back, as for an
// end, while the process is stopped; taken again once it is continued. A
// frame that the stop cuts is sent again whole. The flag of a continue that
// won is cleared with SIGCONT held off until the handler has returned: a
// continue after that is one outside any stop.
extern "C" void give_back_and_stop(int signal_number) {
  const int saved_errno = errno;
  if (g_session.in_frame) g_session.frame_cut = true;
  if (!g_session.given_back) {
    const int keyboard = g_session.keyboard;
    g_session.keyboard_at_stop = keyboard >= 0 && may_act_now(keyboard) &&
                                 ::tcgetattr(keyboard, &g_session.modes_at_stop) == 0;
    g_session.given_back = put_terminal_back();
  }
  stop_unless_continued(signal_number);
  take_terminal_back();
  sigset_t continue_signal;
  sigemptyset(&continue_signal);
  sigaddset(&continue_signal, SIGCONT);
  ::sigprocmask(SIG_BLOCK, &continue_signal, nullptr);
  g_session.continued_in_stop = false;
  errno = saved_errno;
}

// Whether the code that a signal interrupted held a stop signal of the
// session's off: a stop handler, on its way to stopping or about to start
// (or the end handler, which ends the process). Nothing else of the program
// holds them off, and a stop signal held off at the start gets no handler.
bool in_stop_handler(const sigset_t& interrupted) {
  for (const int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    if (sigismember(&g_session.stopping, signal_number) == 1 &&
        sigismember(&interrupted, signal_number) == 1) {
      return true;
    }
  }
  return false;
}

// SIGCONT: the system goes on with the process by itself. A continue that
// comes into a stop handler wins over its stop; one from elsewhere takes
// the terminal back, if a stop gave it back.
extern "C" void note_continue(int /*signal_number*/, siginfo_t* /*info*/, void* context) {
  const int saved_errno = errno;
  if (in_stop_handler(static_cast<const ucontext_t*>(context)->uc_sigmask)) {
    g_session.continued_in_stop = true;
  } else {
    take_terminal_back();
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
// and has that default now (a stop signal held off at the start is left
// alone: it could never reach the handler), and the continue handler. A
// signal number the C library keeps for itself is refused by sigaction and
// passed over.
void install_handlers() {
  g_session.installed = true;
  sigemptyset(&g_session.handled);
  sigemptyset(&g_session.stopping);
  sigset_t held_off;
  ::sigprocmask(SIG_BLOCK, nullptr, &held_off);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    const bool ends = ends_by_default(signal_number);
    const bool stops = stops_by_default(signal_number);
    if (!ends && !stops) continue;
    if (!has_default_action(signal_number)) continue;
    if (stops && sigismember(&held_off, signal_number) == 1) continue;
    sigaddset(&g_session.handled, signal_number);
    if (stops) sigaddset(&g_session.stopping, signal_number);
  }
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&g_session.stopping, signal_number) == 1) {
      install_stop_handler(signal_number);
    } else if (sigismember(&g_session.handled, signal_number) == 1) {
      set_action(signal_number, put_back_and_end);
    }
  }
  g_session.continue_handled = has_default_action(SIGCONT);
  if (g_session.continue_handled) {
    struct sigaction continuing {};
    continuing.sa_sigaction = note_continue;
    continuing.sa_mask = g_session.handled;
    continuing.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigaction(SIGCONT, &continuing, nullptr);
  }
}

void remove_handlers() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&g_session.handled, signal_number) == 1) set_action(signal_number, SIG_DFL);
  }
  if (g_session.continue_handled) set_action(SIGCONT, SIG_DFL);
  sigemptyset(&g_session.handled);
  sigemptyset(&g_session.stopping);
  g_session.continue_handled = false;
  g_session.installed = false;
}

}  // namespace

TerminalSession::TerminalSession(int input_fd, int display_fd) {
  TARNWICK_ASSERT(g_session.current == nullptr, "one terminal session at a time");
  g_session.current = this;
  g_session.cursor = 0;
  g_session.in_frame = false;
  g_session.frame_cut = false;
  g_session.given_back = false;
  g_session.continued_in_stop = false;
  g_session.redraw = false;
  g_session.display = display_fd;
  if (input_fd >= 0) take_keyboard(input_fd);
  if (display_fd >= 0 && !g_session.installed) install_handlers();
}

TerminalSession::~TerminalSession() {
  finish();
  remove_handlers();
  g_session.current = nullptr;
}

TerminalSession* TerminalSession::current() { return g_session.current; }

// The calls below act on the session that the object is, whose state lies
// beside the handlers, not in the object.
// NOLINTBEGIN(readability-convert-member-functions-to-static)
// NOLINTBEGIN(readability-make-member-function-const)
bool TerminalSession::holds_keyboard() const { return g_session.keyboard >= 0; }

void TerminalSession::take_keyboard(int fd) {
  if (holds_keyboard()) {
    TARNWICK_ASSERT(g_session.keyboard == fd, "one keyboard a session");
    return;
  }
  // A run started in the background (`tarnwick ... &`) leaves the terminal's
  // modes alone.
  if (!may_act_on(sys::foreground_group(fd)) || sys::get_modes(fd, &g_session.modes_before) != 0) {
    return;
  }
  g_session.keyboard = fd;
  if (!g_session.installed) install_handlers();
  struct termios quiet = g_session.modes_before;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ISIG);
  (void)sys::set_modes(fd, &quiet);
}

void TerminalSession::finish() {
  const int keyboard = g_session.keyboard;
  if (keyboard >= 0 && may_act_on(sys::foreground_group(keyboard))) {
    (void)sys::set_modes(keyboard, &g_session.modes_before);
  }
  g_session.keyboard = -1;
  g_session.display = -1;
}
// NOLINTEND(readability-make-member-function-const)
// NOLINTEND(readability-convert-member-functions-to-static)

bool continued_since_last_frame() { return g_session.redraw.exchange(false); }

FrameWrite::FrameWrite() {
  g_session.frame_cut = false;
  g_session.in_frame = true;
}

FrameWrite::~FrameWrite() { g_session.in_frame = false; }

bool FrameWrite::cut() { return g_session.frame_cut; }

void set_restore_cursor(unsigned row, unsigned column) {
  constexpr unsigned kLargest = 0xFFFF;
  g_session.cursor =
      (row < kLargest ? row : kLargest) << 16 | (column < kLargest ? column : kLargest);
}

}  // namespace tarnwick
