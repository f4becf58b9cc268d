// The terminal for the length of a run: typed keys neither echoed nor taken
// as signal keys (Ctrl-C and Ctrl-\ are plain bytes, and the terminal never
// flushes the program's output for them), and put back as they were at the
// end, or when SIGTERM or SIGHUP ends the program.
//
// On those two signals the handler restores the terminal with
// async-signal-safe calls only (attributes reset and cursor shown on the
// display, the input's modes put back) and then ends the process by the same
// signal. While a frame is being written the signals are held
// (HoldTerminationSignals), so a restore never lands inside an escape
// sequence.
//
// There is one session at a time in a process.
#pragma once

#include <signal.h>
#include <termios.h>

namespace tarnwick {

class TerminalSession {
 public:
  // input_fd: the keyboard (standard input); its modes are changed only when
  // it is a terminal. display_fd: the terminal drawn on, or -1 in stream mode.
  // There is one session at a time: a second one made while one is active
  // is a broken contract (TARNWICK_ASSERT).
  TerminalSession(int input_fd, int display_fd);
  ~TerminalSession();

  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The input's modes put back (once; later calls do nothing). The signal
  // handlers stay, and from now on they only end the process.
  void restore();

  bool input_is_terminal() const { return input_modes_saved_; }

 private:
  int input_fd_;
  bool input_modes_saved_ = false;
  bool restored_ = false;
  struct termios saved_modes_ {};
  struct sigaction old_term_ {};
  struct sigaction old_hup_ {};
};

// Where the restore on SIGTERM or SIGHUP puts the terminal's cursor: the
// console's cursor as of the last frame. Call with those signals held.
void set_restore_cursor(unsigned row, unsigned column);

// SIGTERM and SIGHUP held for the lifetime of the object.
class HoldTerminationSignals {
 public:
  HoldTerminationSignals();
  ~HoldTerminationSignals();

  HoldTerminationSignals(const HoldTerminationSignals&) = delete;
  HoldTerminationSignals& operator=(const HoldTerminationSignals&) = delete;

 private:
  sigset_t old_mask_;
};

}  // namespace tarnwick
