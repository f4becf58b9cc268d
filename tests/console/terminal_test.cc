// The terminal side, on a pseudo-terminal made for the test (no real
// terminal is needed): the run's input modes, the restore on SIGTERM and
// SIGHUP, the key wait, the display on a terminal of another size, and the
// choice of display or stream at start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/start_console.h"
#include "internal/frame_builder.h"
#include "internal/terminal_display.h"
#include "internal/terminal_session.h"
#include "support/fake_system_calls.h"
#include "support/pipe.h"
#include "support/process_state.h"
#include "support/pty.h"

namespace tarnwick {
namespace {

using test::Call;
using test::FakeSystemCalls;
using test::in_child;
using test::Pipe;
using test::Pty;

// In a child: a terminal session on the pseudo-terminal and an 80 x 25
// display that has drawn a blank screen with the cursor at row, column;
// then the rest of the test's steps, and exit code 3 should they not end
// the child. Its status.
template <typename Steps>
int in_child_after_a_frame(const Pty& pty, unsigned row, unsigned column, Steps steps) {
  return in_child([&] {
    TerminalSession session(pty.slave(), pty.slave());
    Screen screen(80, 25);
    TerminalDisplay display(pty.slave(), 80, 25, false);
    display.draw(screen, false, row, column);
    steps(screen, display);
    ::_exit(3);
  });
}

// A child in a process group of its own (not orphaned, so that a stop
// signal stops it): a terminal session on the pseudo-terminal and an 80 x 25
// display, then the rest of the test's steps, and exit code 0 should they
// not end the child. Its pid.
template <typename Steps>
pid_t child_of_its_own_group(const Pty& pty, Steps steps) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    TerminalSession session(pty.slave(), pty.slave());
    TerminalDisplay display(pty.slave(), 80, 25, false);
    steps(session, display);
    ::_exit(0);
  }
  return child;
}

// In a child: a terminal session on the pseudo-terminal, then SIGTERM (exit
// code 3 should it not end the child). Its status; the child is killed when
// it has not ended within 3 s.
int sigterm_in_a_session(const Pty& pty) {
  return in_child(
      [&] {
        TerminalSession session(pty.slave(), pty.slave());
        ::raise(SIGTERM);
        ::_exit(3);
      },
      std::chrono::seconds(3));
}

TEST(TerminalSession, QuietsTheInputForTheRunAndPutsItBack) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const tcflag_t before = pty.local_modes();
  ASSERT_TRUE(before & ECHO);
  ASSERT_TRUE(before & ISIG);
  {
    TerminalSession session(pty.slave(), -1);
    EXPECT_TRUE(session.holds_keyboard());
    const tcflag_t during = pty.local_modes();
    EXPECT_FALSE(during & ECHO);
    EXPECT_FALSE(during & ISIG);
    EXPECT_EQ(during & ICANON, before & ICANON);
    EXPECT_DEATH(TerminalSession(pty.slave(), -1), "one terminal session at a time");
    session.finish();
    EXPECT_EQ(pty.local_modes(), before);
  }
  EXPECT_EQ(pty.local_modes(), before);
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);  // handlers put back with the session
}

TEST(TerminalSession, InputThatIsNoTerminalIsLeftAlone) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok());
  {
    TerminalSession session(pipe.read_end(), -1);
    EXPECT_FALSE(session.holds_keyboard());
  }
}

// Started with `&` from a shell: the terminal is the controlling one, but
// another process group is in its foreground. Changing its modes from there
// would stop the process with SIGTTOU.
TEST(TerminalSession, LeavesTheModesAloneInTheBackground) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const tcflag_t before = pty.local_modes();
  const std::string slave_name = ::ptsname(pty.master());
  const int status = in_child([&] {
    ::setsid();
    const int tty = ::open(slave_name.c_str(), O_RDWR);  // the controlling terminal now
    if (tty < 0 || ::tcgetpgrp(tty) != ::getpgrp()) ::_exit(2);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);  // a background job of that terminal
      TerminalSession session(tty, tty);
      ::_exit(session.holds_keyboard() ? 4 : 0);
    }
    int job_status = 0;
    ::waitpid(job, &job_status, WUNTRACED);
    if (WIFSTOPPED(job_status)) {
      ::kill(job, SIGKILL);
      ::_exit(5);
    }
    ::_exit(WIFEXITED(job_status) ? WEXITSTATUS(job_status) : 6);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no controlling terminal, 4: modes taken, 5: stopped";
  EXPECT_EQ(pty.local_modes(), before);
}

// What a job of the terminal does once it was stopped in the foreground and
// continued in the background (`bg`), while the program in the foreground
// has modes of its own in force.
struct InTheBackground {
  const char* what;
  char step;    // e: it ends; t: it gets SIGTERM; f: it draws a frame (tostop set)
  int outcome;  // how the job ends: 0 exit 0, else stopped or ended by that signal
};

// In a session of its own on the pseudo-terminal, its controlling terminal
// now: a job takes the terminal in the foreground (a session and a frame),
// is stopped (SIGTSTP) and continued in the background while a pager's modes
// are in force, then takes the step. The session leader's exit code: 0 when
// the job ended as expected and the pager's modes were still in force after
// it, else what went wrong.
int background_job(const Pty& pty, const InTheBackground& c) {
  const std::string slave_name = ::ptsname(pty.master());
  return in_child([&] {
    ::setsid();
    const int tty = ::open(slave_name.c_str(), O_RDWR);  // the controlling terminal now
    if (tty < 0 || ::tcgetpgrp(tty) != ::getpgrp()) ::_exit(2);
    ::signal(SIGTTOU, SIG_IGN);  // the leader acts on the terminal from the background, as a shell
    Pipe to_job;
    Pipe from_job;
    const pid_t job = ::fork();
    if (job == 0) {
      ::signal(SIGTTOU, SIG_DFL);
      ::setpgid(0, 0);
      char step = 0;
      if (::read(to_job.read_end(), &step, 1) != 1) ::_exit(30);  // in the foreground now
      TerminalSession session(tty, tty);
      Screen screen(80, 25);
      TerminalDisplay display(tty, 80, 25, false);
      display.draw(screen, false, 2, 3);
      if (::write(from_job.write_end(), "r", 1) != 1) ::_exit(31);
      while (::read(to_job.read_end(), &step, 1) != 1) {  // stopped and continued meanwhile
      }
      if (step == 't') {
        if (::write(from_job.write_end(), "t", 1) != 1) ::_exit(32);
        for (;;) ::pause();
      }
      if (step == 'f') {
        screen.put(1, 1, "x", 1);
        display.draw(screen, false, 2, 3);
      }
      session.finish();
      ::_exit(0);
    }
    ::setpgid(job, job);
    ::tcsetpgrp(tty, job);
    char ack = 0;
    if (::write(to_job.write_end(), "g", 1) != 1 || ::read(from_job.read_end(), &ack, 1) != 1) {
      ::_exit(3);
    }
    ::kill(job, SIGTSTP);
    int status = 0;
    ::waitpid(job, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) ::_exit(4);
    ::tcsetpgrp(tty, ::getpgrp());  // the shell takes the terminal back
    struct termios pager {};
    ::tcgetattr(tty, &pager);
    pager.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    if (c.step == 'f') pager.c_lflag |= TOSTOP;
    ::tcsetattr(tty, TCSANOW, &pager);
    ::kill(job, SIGCONT);  // bg
    if (::write(to_job.write_end(), &c.step, 1) != 1) ::_exit(6);
    if (c.step == 't') {
      if (::read(from_job.read_end(), &ack, 1) != 1) ::_exit(5);
      ::kill(job, SIGTERM);
    }
    ::waitpid(job, &status, WUNTRACED);
    const int outcome = WIFEXITED(status)    ? WEXITSTATUS(status)
                        : WIFSTOPPED(status) ? WSTOPSIG(status)
                                             : WTERMSIG(status);
    if (!WIFEXITED(status)) {
      ::kill(job, SIGKILL);
      ::waitpid(job, &status, 0);
    }
    struct termios now {};
    ::tcgetattr(tty, &now);
    if (outcome != c.outcome) ::_exit(10);
    ::_exit(now.c_lflag == pager.c_lflag ? 0 : 11);
  });
}

// A run continued in the background never sets the terminal's modes nor
// writes its restoring bytes there, whether it ends, gets a signal that
// ends it, or is stopped again by a frame (SIGTTOU of `stty tostop`).
TEST(TerminalSession, RunContinuedInTheBackgroundLeavesTheTerminalToTheForeground) {
  const InTheBackground kCases[] = {{"it ends", 'e', 0},
                                    {"it gets SIGTERM", 't', SIGTERM},
                                    {"it draws with tostop", 'f', SIGTTOU}};
  for (const InTheBackground& c : kCases) {
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    const int status = background_job(pty, c);
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << c.what << ": 10: the job did not end as it should, 11: the pager's modes changed";
    const std::string out = pty.output(50);
    EXPECT_TRUE(out.ends_with("\x1b[0m\x1b[2;3H\x1b[?25h")) << c.what << ": the stop's restore";
    EXPECT_EQ(out.find("\x1b[?25h"), out.rfind("\x1b[?25h")) << c.what << ": restored again";
  }
}

// Every signal whose default ends the process restores the terminal, then
// ends it by that signal: those that anyone may send, those of the system's
// timers and limits, and those of a fault in the program itself.
TEST(TerminalSession, EndingSignalRestoresTheTerminalThenEndsTheProcess) {
  for (int signal_number :
       {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR,
        SIGSYS, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGRTMIN, SIGRTMAX}) {
    struct sigaction now {};
    ::sigaction(signal_number, nullptr, &now);
    if (now.sa_handler != SIG_DFL) continue;  // a sanitizer's: kept (the next test)
#if defined(TARNWICK_EMULATED)
    if (signal_number == SIGRTMAX) continue;  // the emulator's own
#endif
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    const tcflag_t before = pty.local_modes();
    const int status = in_child([&] {
      const struct rlimit no_core = {0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      TerminalSession session(pty.slave(), pty.slave());
      ::raise(signal_number);
      ::_exit(3);  // not reached: the signal ends the process
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(pty.output(50), "\x1b[0m\x1b[?25h") << signal_number;
    EXPECT_EQ(pty.local_modes(), before) << signal_number;
  }
}

// A signal ignored when the session starts (nohup) stays ignored, and one
// that someone else handles keeps that handler; both are as they were after
// the session.
TEST(TerminalSession, SignalIgnoredOrHandledAtTheStartKeepsItsDisposition) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const int status = in_child([&] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, nullptr);
    struct sigaction own {};
    own.sa_handler = [](int) { ::_exit(7); };
    ::sigaction(SIGUSR1, &own, nullptr);
    {
      TerminalSession session(pty.slave(), pty.slave());
      struct sigaction now {};
      ::sigaction(SIGHUP, nullptr, &now);
      if (now.sa_handler != SIG_IGN) ::_exit(4);
      ::raise(SIGHUP);  // nothing happens
    }
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    if (now.sa_handler != SIG_IGN) ::_exit(5);
    TerminalSession again(pty.slave(), pty.slave());
    ::raise(SIGUSR1);  // its own handler, not the session's
    ::_exit(6);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 7) << "4, 5: SIGHUP not ignored; 6: SIGUSR1 not handled";
  EXPECT_EQ(pty.output(), "");
}

// A frame cut short by the signal: the restore first ends the control
// sequence left open (CAN), so that what follows it is not taken into it.
TEST(TerminalSession, SignalThatCutsAFrameCancelsTheOpenSequence) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const int status =
      in_child_after_a_frame(pty, 3, 7, [](Screen& screen, TerminalDisplay& display) {
        FakeSystemCalls fake;
        fake.shorten(Call::kWrite, 1, 4);  // "ESC [ 1 ;" of the next frame's "ESC [ 1 ; 1 H"
        fake.after(Call::kWrite, 1, [] { ::raise(SIGTERM); });
        screen.put(1, 1, "x", 1);
        display.draw(screen, false, 1, 2);
      });
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const std::string out = pty.output();
  EXPECT_TRUE(
      out.ends_with("\x1b[25;1H" + std::string(80, ' ') + "\x1b[1;\x18\x1b[0m\x1b[3;7H\x1b[?25h"))
      << out;
}

// A terminal that takes no more output (its output stopped, as Ctrl-S does)
// does not hold up the end: the restore's bytes wait for nothing, the modes
// are put back, and the terminal's open file is left blocking as it was.
TEST(TerminalSession, StoppedTerminalDoesNotHoldUpTheEnd) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const tcflag_t before = pty.local_modes();
  ASSERT_EQ(::tcflow(pty.slave(), TCOOFF), 0);
  const auto start = std::chrono::steady_clock::now();
  const int status = sigterm_in_a_session(pty);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ::tcflow(pty.slave(), TCOON);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM) << "the restore waited for the terminal";
  EXPECT_EQ(pty.local_modes(), before);
  EXPECT_EQ(::fcntl(pty.slave(), F_GETFL) & O_NONBLOCK, 0);
}

// A terminal that is full, its reader stalled (a stalled ssh link): the
// frames it holds are thrown away to make room, so that the restore's bytes
// are the last it gives once it is read again.
TEST(TerminalSession, FullTerminalGetsTheRestoreInPlaceOfTheRestOfTheFrames) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const int flags = ::fcntl(pty.slave(), F_GETFL);
  ASSERT_EQ(::fcntl(pty.slave(), F_SETFL, flags | O_NONBLOCK), 0);
  const std::string frame(4096, 'x');
  // Until it takes nothing more, even after its buffers have moved on.
  std::size_t held = 0;
  for (int refused = 0; refused < 20;) {
    const ssize_t n = ::write(pty.slave(), frame.data(), frame.size());
    if (n > 0) {
      held += static_cast<std::size_t>(n);
      refused = 0;
      continue;
    }
    ASSERT_EQ(errno, EAGAIN);
    ++refused;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(::fcntl(pty.slave(), F_SETFL, flags), 0);
  const int status = sigterm_in_a_session(pty);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const std::string shown = pty.output(50);
  EXPECT_TRUE(shown.ends_with("\x1b[0m\x1b[?25h"))
      << held << " bytes held, " << shown.size() << " read, ending in "
      << shown.substr(shown.size() > 16 ? shown.size() - 16 : 0);
}

// A signal that stops the process (SIGTSTP, SIGTTIN, SIGTTOU) restores the
// terminal for as long as it is stopped; once it is continued the input's
// modes are the session's again, and the next frame is drawn whole even
// where nothing changed, over whatever was shown meanwhile.
TEST(TerminalSession, StopGivesTheTerminalBackUntilTheProcessIsContinued) {
  for (int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    const tcflag_t before = pty.local_modes();
    const pid_t child =
        child_of_its_own_group(pty, [&](TerminalSession& session, TerminalDisplay& display) {
          const Screen screen(80, 25);
          display.draw(screen, false, 2, 3);
          ::raise(signal_number);
          const bool quiet = (pty.local_modes() & (ECHO | ISIG)) == 0;
          display.draw(screen, false, 2, 3);  // the same screen
          session.finish();
          ::_exit(quiet ? 0 : 1);
        });
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    const bool stopped = WIFSTOPPED(status) && WSTOPSIG(status) == signal_number;
    const tcflag_t while_stopped = pty.local_modes();
    const std::string at_stop = pty.output(50);
    ::kill(child, SIGCONT);
    if (stopped) {
      ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(stopped) << signal_number << ": status " << status;
    EXPECT_EQ(while_stopped, before) << signal_number;
    EXPECT_TRUE(at_stop.ends_with("\x1b[0m\x1b[2;3H\x1b[?25h")) << signal_number;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << signal_number << ": the input not quiet again, status " << status;
    EXPECT_NE(pty.output(50).find("\x1b[2J"), std::string::npos)
        << signal_number << ": not drawn whole";
    EXPECT_EQ(pty.local_modes(), before) << signal_number;
  }
}

// A signal that ends the run right after the modes were changed, or while
// they are being put back (that call interrupted), finds the handler armed:
// the modes are as they were before the run.
TEST(TerminalSession, SignalAtAModeChangeLeavesTheModesAsBefore) {
  const struct {
    const char* when;
    int nth;  // of the mode changes: 1 quiets the input, 2 puts it back
    bool interrupted;
  } kCases[] = {{"right after the modes were changed", 1, false},
                {"while they are put back", 2, true}};
  for (const auto& c : kCases) {
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    const tcflag_t before = pty.local_modes();
    const int status = in_child([&] {
      FakeSystemCalls fake;
      if (c.interrupted) fake.fail(Call::kSetModes, c.nth, EINTR);
      fake.after(Call::kSetModes, c.nth, [] { ::raise(SIGTERM); });
      TerminalSession session(pty.slave(), -1);
      session.finish();
      ::_exit(3);  // not reached: the signal ends the process
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << c.when << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM) << c.when;
    EXPECT_EQ(pty.local_modes(), before) << c.when;
  }
}

TEST(TerminalSession, TerminationSignalLeavesTheCursorWhereTheLastFrameHadIt) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  // A full row: the cursor shown in column 80.
  const int status =
      in_child_after_a_frame(pty, 5, 81, [](Screen&, TerminalDisplay&) { ::raise(SIGTERM); });
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_TRUE(pty.output().ends_with("\x1b[0m\x1b[5;80H\x1b[?25h"));
}

// A display whose keyboard is no terminal (standard input /dev/null, a
// pipe) is put back by a signal that ends the run all the same.
TEST(TerminalSession, EndingSignalRestoresTheDisplayWhateverTheInput) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok());
  for (const int input : {-1, pipe.read_end()}) {
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    const int status = in_child([&] {
      TerminalSession session(input, pty.slave());
      ::raise(SIGTERM);
      ::_exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << input << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(pty.output(50), "\x1b[0m\x1b[?25h") << input;
  }
}

// The signals whose default action neither ends nor stops the process (a
// resize, a child's end, urgent data, a continue) leave the terminal as the
// run has it: nothing is written to it and its modes stay the run's.
TEST(TerminalSession, SignalsThatEndNothingLeaveTheTerminalAsTheRunHasIt) {
  for (const int signal_number : {SIGWINCH, SIGCHLD, SIGURG, SIGCONT}) {
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    const int status = in_child_after_a_frame(pty, 2, 3, [&](Screen&, TerminalDisplay&) {
      ::raise(signal_number);
      ::_exit((pty.local_modes() & (ECHO | ISIG)) == 0 ? 0 : 4);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << signal_number << ": status " << status << " (4: the modes put back)";
    const std::string out = pty.output(50);
    EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos) << signal_number << ": restored";
  }
}

// A stop that comes in the middle of the last frame: once the process is
// continued, what was left of that frame is not written as text where the
// cursor stands; the frame is sent again, whole.
TEST(TerminalSession, StopThatCutsTheFinalFrameHasItSentAgainWhole) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  Screen screen(80, 25);
  screen.put(1, 1, "x", 1);
  const pid_t child = child_of_its_own_group(pty, [&](TerminalSession&, TerminalDisplay& display) {
    display.draw(Screen(80, 25), false, 3, 7);
    FakeSystemCalls fake;
    fake.shorten(Call::kWrite, 1, 4);  // "ESC [ 1 ;" of the last frame's "ESC [ 1 ; 1 H"
    fake.after(Call::kWrite, 1, [] { ::raise(SIGTSTP); });
    display.finish(screen, false, 1, 2);
  });
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  const bool stopped = WIFSTOPPED(status);
  const std::string at_stop = pty.output(50);
  ::kill(child, SIGCONT);
  if (stopped) {
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  ASSERT_TRUE(stopped) << "status " << status;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(at_stop.ends_with("\x1b[1;\x18\x1b[0m\x1b[3;7H\x1b[?25h")) << at_stop;
  FrameBuilder whole(80, 25, false);
  EXPECT_EQ(pty.output(), whole.build_final_frame(screen, false, 1, 2));
}

// A terminal whose output the user stopped (Ctrl-S) gets the restore's bytes
// all the same: its output is started again for them. Its modes are put
// back as they were, flow control on.
TEST(TerminalSession, OutputStoppedByTheUserGetsTheRestoreAllTheSame) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  struct termios modes {};
  ASSERT_EQ(::tcgetattr(pty.slave(), &modes), 0);
  modes.c_iflag |= IXON;
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &modes), 0);
  const tcflag_t before = pty.local_modes();
  pty.type("\x13");  // Ctrl-S
  ASSERT_TRUE(test::output_stopped(pty));
  const int status = sigterm_in_a_session(pty);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(pty.output(50), "\x1b[0m\x1b[?25h");
  EXPECT_EQ(pty.local_modes(), before);
  ASSERT_EQ(::tcgetattr(pty.slave(), &modes), 0);
  EXPECT_TRUE(modes.c_iflag & IXON);
}

// A storm of stops, each with a resize and a continue after it: the
// continue that comes last wins, and the run goes on, however the signals
// fall on the stop handler's way to stopping.
TEST(TerminalSession, ContinueThatComesLastLeavesTheRunRunning) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const tcflag_t before = pty.local_modes();
  const pid_t child = child_of_its_own_group(pty, [](TerminalSession&, TerminalDisplay& display) {
    Screen screen(80, 25);
    for (unsigned frame = 0;; ++frame) {
      screen.put(1, 1, frame % 2 == 0 ? "x" : "y", 1);
      display.draw(screen, false, 2, 3);
      ::usleep(200);
    }
  });
  ASSERT_GT(child, 0);
  test::TerminalReader reader(pty);
  ASSERT_TRUE(reader.wait_for_bytes());
  int stopped_after = 0;
  for (int burst = 0; burst < 20; ++burst) {
    for (int i = 0; i < 50; ++i) {
      ::kill(child, SIGTSTP);
      ::kill(child, SIGWINCH);
      ::kill(child, SIGCONT);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (test::process_state(child) == 'T') {
      ++stopped_after;
      ::kill(child, SIGCONT);
    }
  }
  ::kill(child, SIGTERM);
  ::kill(child, SIGCONT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  reader.stop();
  EXPECT_EQ(stopped_after, 0) << "bursts after which the run stood stopped, of 20";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ(pty.local_modes(), before);
}

TEST(KeyWait, KeysTypedBeforeThePauseEndsDoNotAnswer) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const tcflag_t before = pty.local_modes();
  pty.type("early");
  // A key and the rest of its escape sequence.
  const auto waited =
      test::wait_with_keys_typed_after(pty, std::chrono::milliseconds(400), "k\x1b[A",
                                       [&] { wait_for_key_on(pty.slave(), 150, 50); });
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_EQ(pty.local_modes(), before);
  EXPECT_EQ(Pty::read_all(pty.slave(), 100), "");  // nothing of that key left waiting
}

TEST(KeyWait, CtrlCIsAKeyLikeAnyOther) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pty.type("\x03");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    pty.type("x");  // only so that a failing wait ends
  });
  const auto start = std::chrono::steady_clock::now();
  wait_for_key_on(pty.slave(), 50, 50);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  EXPECT_EQ(pty.output(100), "");  // not echoed
  typist.join();
}

TEST(KeyWait, ReturnsAtOnceWithoutATerminal) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok());
  const auto start = std::chrono::steady_clock::now();
  wait_for_key_on(pipe.read_end(), 500, 50);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

TEST(TerminalDisplay, ClipsToTheTerminalsSize) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  pty.set_size(60, 20);
  Screen screen(80, 25);
  for (unsigned r = 1; r <= 25; ++r) {
    screen.put(r, 1, std::string(80, 'x').data(), 80);
  }
  TerminalDisplay display(pty.slave(), 80, 25, false);
  display.draw(screen, false, 1, 1);
  const std::string frame = pty.output();
  std::string expected = "\x1b[?25l\x1b[0m\x1b[2J\x1b[37;40m";
  for (unsigned r = 1; r <= 20; ++r) {
    expected += "\x1b[" + std::to_string(r) + ";1H" + std::string(60, 'x');
  }
  EXPECT_EQ(frame, expected);

  // The terminal grows: everything is drawn again, now all 80 x 25.
  pty.set_size(100, 30);
  display.draw(screen, false, 1, 1);
  const std::string again = pty.output();
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(again.find("\x1b[25;1H" + std::string(80, 'x')), std::string::npos);
}

// start_console in a child whose standard output is the given descriptor.
std::string run_start_console(int output_fd, int input_fd, const char* term, int read_fd,
                              const std::string& text) {
  const int status = in_child([&] {
    ::dup2(input_fd, 0);
    ::dup2(output_fd, 1);
    if (term == nullptr) {
      ::unsetenv("TERM");
    } else {
      ::setenv("TERM", term, 1);
    }
    auto console = start_console();
    console->clear_screen();
    console->print_line(text);
    console->print_text(console->stream_mode() ? "[stream]" : "[display]");
    console->finish_console();
    ::_exit(0);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return Pty::read_all(read_fd, 200);
}

TEST(StartConsole, PipeGetsTheStreamUnchanged) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok());
  const int null_fd = ::open("/dev/null", O_RDONLY);
  const std::string out =
      run_start_console(pipe.write_end(), null_fd, "xterm", pipe.read_end(), "a\x1b[31mb");
  EXPECT_EQ(out, "a\x1b[31mb\r\n[stream]");
  ::close(null_fd);
}

TEST(StartConsole, TerminalDrawsWhenTermAllowsIt) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const tcflag_t before = pty.local_modes();
  const std::string out =
      run_start_console(pty.slave(), pty.slave(), "xterm", pty.master(), "a\x1b[31mb");
  EXPECT_EQ(out.substr(0, 6), "\x1b[?25l");
  EXPECT_NE(out.find("\x1b[1;1Ha"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[31m"), std::string::npos);  // the text's ESC is drawn as a glyph
  EXPECT_NE(out.find("[display]"), std::string::npos);
  const std::string end = "\x1b[0m\x1b[2;10H\x1b[?25h";
  ASSERT_GE(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
  EXPECT_EQ(pty.local_modes(), before);  // input modes put back at the end
}

TEST(StartConsole, DumbOrMissingTermGetsASafeStream) {
  for (const char* term : {"dumb", static_cast<const char*>(nullptr), ""}) {
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    const std::string out =
        run_start_console(pty.slave(), pty.slave(), term, pty.master(), "a\x1b[31mb\x07");
    EXPECT_EQ(out, "a?[31mb?\r\n[stream]") << (term ? term : "(unset)");
  }
}

}  // namespace
}  // namespace tarnwick
