// The terminal for the length of a run: typed keys neither echoed nor taken
// as signal keys (Ctrl-C and Ctrl-\ are plain bytes, and the terminal never
// flushes the program's output for them), and put back as they were at the
// end, or when a signal ends the program.
//
// Every signal whose default action ends the process, and that still has
// that default when the session starts, gets a handler for the length of
// the session. It restores the terminal with async-signal-safe calls only
// (attributes reset, cursor placed and shown on the display, the input's
// modes put back) and then ends the process by the same signal, with its
// default action, so that the exit status is 128 + the signal's number. A
// signal that is ignored when the session starts (nohup), or that someone
// else handles, keeps what it has.
//
// A signal that stops the process (SIGTSTP, SIGTTIN, SIGTTOU) restores the
// terminal in the same way before the stop; once the process is continued,
// the keyboard's modes are the run's again and the next frame is drawn whole.
//
// The handlers are in place before the modes are changed, and they restore
// the modes until these have been put back: no signal finds the terminal
// changed and the handler not ready for it. Nothing holds the signals off
// while a frame is written, so a terminal that takes no more output (Ctrl-S
// typed, a stalled link) cannot delay the end. The handler's bytes go out
// without waiting for the terminal (a full one has the frames it holds
// thrown away first, to make room), or not at all; when it cut a frame
// short, they start with CAN, which ends any control sequence left open.
//
// There is one session at a time in a process.
#pragma once

#include <termios.h>

namespace tarnwick {

class TerminalSession {
 public:
  // input_fd: the keyboard whose modes are the run's, changed only when it
  // is a terminal and the run is in its foreground; -1 leaves every
  // terminal's modes alone. display_fd: the terminal drawn on, or -1 in
  // stream mode. With neither, no handler is installed: there is nothing to
  // restore. There is one session at a time: a second one made while one is
  // active is a broken contract (TARNWICK_ASSERT).
  TerminalSession(int input_fd, int display_fd);
  ~TerminalSession();

  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The input's modes put back (once; later calls do nothing). The signal
  // handlers stay, and from then on they only end the process.
  void restore();

  bool input_is_terminal() const { return input_modes_saved_; }

  // Whether a session is in place now.
  static bool active();

 private:
  int input_fd_;
  bool input_modes_saved_ = false;
  bool restored_ = false;
  struct termios saved_modes_ {};
};

// A frame being written to the display, for the lifetime of the object: a
// restore that comes meanwhile first cancels what the frame left open.
class FrameWrite {
 public:
  FrameWrite();
  ~FrameWrite();

  FrameWrite(const FrameWrite&) = delete;
  FrameWrite& operator=(const FrameWrite&) = delete;
};

// Where a restore puts the terminal's cursor: the console's cursor as of the
// last frame.
void set_restore_cursor(unsigned row, unsigned column);

// Whether the process was stopped and continued since this was last asked:
// the display then shows what others drew meanwhile, and is drawn whole.
bool continued_since_last_frame();

}  // namespace tarnwick
