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
// terminal in the same way before the stop; once the process is continued
// in the terminal's foreground, the keyboard's modes are the run's again and
// the next frame is drawn whole. A continue that comes while the stop is
// still on its way wins: the process goes on.
//
// Nothing is done to the terminal from outside its foreground (a run sent
// to the background): its modes and its screen are then another program's.
//
// The handlers are in place before the modes are changed, and they restore
// the modes until these have been put back: no signal finds the terminal
// changed and the handler not ready for it. Nothing holds the signals off
// while a frame is written, so a terminal that takes no more output (Ctrl-S
// typed, a stalled link) cannot delay the end. The handler's bytes go out
// without waiting for the terminal, or not at all; when it cut a frame
// short, they start with CAN, which ends any control sequence left open.
//
// There is one session at a time in a process. The session's state lies in
// terminal_session.cc alone, where the handlers find it; the object is the
// session's lifetime and its calls.
#pragma once

namespace tarnwick {

class TerminalSession {
 public:
  // input_fd: the keyboard whose modes are the run's (take_keyboard), or -1
  // to leave every terminal's modes alone. display_fd: the terminal drawn
  // on, or -1 in stream mode. With neither, no handler is installed: there
  // is nothing to restore. There is one session at a time: a second one made
  // while one is in place is a broken contract (TARNWICK_ASSERT).
  TerminalSession(int input_fd, int display_fd);
  ~TerminalSession();

  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The session in place, or nullptr.
  static TerminalSession* current();

  // Whether the keyboard's modes are the session's now.
  bool holds_keyboard() const;

  // Makes fd the keyboard whose modes are the run's, when it is a terminal
  // and the run is in its foreground: its modes saved, the handlers
  // installed (if they are not yet), and echo and signal keys turned off.
  // Does nothing when the session holds the keyboard already; fd must then
  // be that keyboard (TARNWICK_ASSERT).
  void take_keyboard(int fd);

  // The end of the run's hold on the terminal: the keyboard's modes put
  // back (from the foreground only). Later calls do nothing. The handlers
  // stay, and from then on they only end the process (the display was put
  // back by its last frame).
  void finish();
};

// A frame being written to the display, for the lifetime of the object: a
// signal that restores the terminal meanwhile first cancels the sequence the
// frame left open, and a stop meanwhile cuts the frame.
class FrameWrite {
 public:
  FrameWrite();
  ~FrameWrite();

  FrameWrite(const FrameWrite&) = delete;
  FrameWrite& operator=(const FrameWrite&) = delete;

  // Whether a stop came since the frame began: what is left of it is not to
  // be sent (after the restore's CAN it would be text), and the frame is to
  // be sent again whole.
  static bool cut();
};

// Where a restore puts the terminal's cursor: the console's cursor as of the
// last frame.
void set_restore_cursor(unsigned row, unsigned column);

// Whether the terminal was taken back after a stop since this was last
// asked: the display then shows what others drew meanwhile, and is drawn
// whole.
bool continued_since_last_frame();

}  // namespace tarnwick
