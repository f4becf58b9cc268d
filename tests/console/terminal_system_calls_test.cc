// The console's calls on the terminal and the keyboard through a stand-in for
// the system calls: interrupted ones are retried, refused ones are passed
// over the way each needs.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/start_console.h"
#include "internal/terminal_display.h"
#include "internal/terminal_session.h"
#include "support/fake_system_calls.h"
#include "support/pty.h"

namespace tarnwick {
namespace {

using test::Call;
using test::FakeSystemCalls;
using test::in_child;
using test::Pty;

// A screen full of 'x'.
Screen full_screen() {
  Screen screen(80, 25);
  for (unsigned r = 1; r <= 25; ++r) screen.put(r, 1, std::string(80, 'x').data(), 80);
  return screen;
}

// The first frame of full_screen() on a terminal of 60 x 20.
std::string first_frame_on_60_by_20() {
  std::string expected = "\x1b[?25l\x1b[0m\x1b[2J\x1b[37;40m";
  for (unsigned r = 1; r <= 20; ++r) {
    expected += "\x1b[" + std::to_string(r) + ";1H" + std::string(60, 'x');
  }
  return expected;
}

// A session, a frame and a key wait with every call interrupted once: the
// same modes, bytes and wait as without, and every kind of call made
// through the layer.
TEST(TerminalSystemCalls, InterruptedCallsAreRetriedAndChangeNothing) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  pty.set_size(60, 20);
  const tcflag_t before = pty.local_modes();
  FakeSystemCalls fake;
  fake.interrupt_every_call();
  {
    TerminalSession session(pty.slave(), pty.slave());
    EXPECT_TRUE(session.holds_keyboard());
    EXPECT_FALSE(pty.local_modes() & ECHO);
    TerminalDisplay display(pty.slave(), 80, 25, false);
    display.draw(full_screen(), false, 1, 1);
    EXPECT_EQ(pty.output(), first_frame_on_60_by_20());

    const auto waited =
        test::wait_with_keys_typed_after(pty, std::chrono::milliseconds(150), "k\x1b[A",
                                         [&] { wait_for_key_on(pty.slave(), 100, 50); });
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_EQ(Pty::read_all(pty.slave(), 100), "");  // the whole key taken
    EXPECT_FALSE(pty.local_modes() & ECHO);          // the session's modes again
    (void)at_the_console();
    session.finish();
  }
  EXPECT_EQ(pty.local_modes(), before);
  EXPECT_GT(fake.interruptions(), 10);
  for (Call call :
       {Call::kIsTerminal, Call::kGetModes, Call::kSetModes, Call::kFlushInput, Call::kForeground,
        Call::kWindowSize, Call::kPoll, Call::kSleep, Call::kRead, Call::kWrite}) {
    EXPECT_GT(fake.count(call), 0) << static_cast<int>(call);
  }
}

// A terminal whose size cannot be read is taken for 80 x 25: the whole
// screen is drawn.
TEST(TerminalSystemCalls, SizeThatCannotBeReadIsEightyByTwentyFive) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  pty.set_size(60, 20);
  FakeSystemCalls fake;
  fake.fail(Call::kWindowSize, 1, EIO);
  TerminalDisplay display(pty.slave(), 80, 25, false);
  display.draw(full_screen(), false, 1, 1);
  const std::string frame = pty.output();
  EXPECT_NE(frame.find("\x1b[25;1H" + std::string(80, 'x')), std::string::npos);
}

// Modes that cannot be read are not changed, nor put back.
TEST(TerminalSystemCalls, ModesThatCannotBeReadAreLeftAlone) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const tcflag_t before = pty.local_modes();
  FakeSystemCalls fake;
  fake.fail(Call::kGetModes, 1, EIO);
  {
    TerminalSession session(pty.slave(), -1);
    EXPECT_FALSE(session.holds_keyboard());
    EXPECT_EQ(pty.local_modes(), before);
  }
  EXPECT_EQ(fake.count(Call::kSetModes), 0);
}

// A key wait whose read or wait fails ends, the modes put back.
TEST(TerminalSystemCalls, KeyWaitThatFailsEndsWithTheModesPutBack) {
  for (Call call : {Call::kRead, Call::kPoll}) {
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    const tcflag_t before = pty.local_modes();
    FakeSystemCalls fake;
    fake.fail(call, 1, EIO);
    const auto waited = test::wait_with_keys_typed_after(
        pty, std::chrono::milliseconds(100), "k", [&] { wait_for_key_on(pty.slave(), 50, 2000); });
    EXPECT_LT(waited, std::chrono::milliseconds(1500)) << static_cast<int>(call);
    EXPECT_EQ(pty.local_modes(), before) << static_cast<int>(call);
    EXPECT_EQ(fake.count(call), 1) << static_cast<int>(call);
  }
}

// Standard output that cannot be told a terminal gets the stream.
TEST(TerminalSystemCalls, OutputThatCannotBeToldATerminalGetsTheStream) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const int status = in_child([&] {
    ::dup2(pty.slave(), 0);
    ::dup2(pty.slave(), 1);
    ::setenv("TERM", "xterm", 1);
    FakeSystemCalls fake;
    fake.fail(Call::kIsTerminal, 1, EBADF);
    auto console = start_console();
    ::_exit(console->stream_mode() ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tarnwick
