// A fatal error at the console: the report below the title, the key prompt,
// the wait for a key pressed after the pause, and what is left of that key.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/param_name.h"
#include "support/pty.h"
#include "support/sanitized.h"
#include "terminal/terminal_fixture.h"

namespace tarnwick::test {

namespace {

class KeyPromptTest : public TerminalTest {
 protected:
  // The output named like the input: fatal error 55 right after the title.
  std::vector<std::string> same_file_arguments() {
    write_file(folder_ / "DAYFILE.LST", sample_dayfile());
    return {"DAYFILE.LST", "dayfile.lst"};
  }

  static PaneOptions keep_typed() {
    PaneOptions options;
    options.keep_typed_after_exit = true;
    return options;
  }

  // Row 4 stays empty, the report is on row 5, row 6 stays empty, the prompt
  // is on row 7.
  static void expect_report_screen(const PaneScreen& shown) {
    ExpectedScreen expected;
    expect_title(shown, expected);
    EXPECT_TRUE(is_report(shown.row(5), "File already open")) << shown.row(5);
    expected.put(5, 1, shown.row(5));
    expected.put(7, 1, "Hit any key to return to system");
    EXPECT_SCREEN(shown, expected.rows());
  }

  // Once the prompt is shown on any row and the program waits for the key:
  // SIGTERM ends the run by that signal, the keyboard's modes put back.
  static void expect_sigterm_at_the_key_wait_puts_the_modes_back(TmuxPane& pane) {
    ASSERT_TRUE(pane.wait_for_screen(
        [](const PaneScreen& shown) {
          for (unsigned row = 1; row <= 25; ++row) {
            if (shown.row(row).starts_with("Hit any key to return to system")) return true;
          }
          return false;
        },
        "the key prompt"));
    ASSERT_TRUE(wait_for_key_wait(pane));

    kill(pane.program_pid(), SIGTERM);
    ASSERT_EQ(pane.wait_for_exit(), 128 + SIGTERM);
    EXPECT_EQ(pane.modes_after(), pane.modes_before());
  }

  // After the key: the cursor shown at row 8 column 1, below the prompt.
  static void expect_cursor_below_prompt(const PaneState& state) {
    EXPECT_EQ(state.cursor_row, 8u);
    EXPECT_EQ(state.cursor_column, 1u);
    EXPECT_TRUE(state.cursor_visible);
  }
};

// Keys typed before the prompt, and keys typed during its pause, do not
// answer it: the program is found waiting for a key with nothing left to
// read, and it ends only on the key sent after that.
TEST_F(KeyPromptTest, WaitsForAKeyPressedAfterThePause) {
  TmuxPane pane(folder_.path(), same_file_arguments(), keep_typed());
  ASSERT_TRUE(pane.ready());
  pane.send_keys({"a", "b", "c", "Enter", "F5"});  // typed ahead
  ASSERT_TRUE(pane.go());
  ASSERT_TRUE(pane.wait_for_text(7, 1, "Hit any key to return to system"));

  // A key during the pause: it must be in the terminal while the program
  // still sleeps, or this test tells nothing about it.
  if (pane.syscalls_visible() && pane.program_sleeping()) {
    const int before = pane.waiting_input();
    pane.send_keys({"q", "Enter"});
    const bool arrived =
        poll_until([&] { return pane.waiting_input() > before; }, std::chrono::milliseconds(400));
    if (!arrived || !pane.program_sleeping()) {
      GTEST_SKIP() << "the key sent during the pause arrived after it (a slow machine)";
    }
  } else {
    std::cout << "note: no key sent during the pause (it was over, or cannot be seen here); "
                 "only the keys typed ahead are checked\n";
  }

  ASSERT_TRUE(wait_for_key_wait(pane));
  EXPECT_FALSE(pane.exit_code().has_value()) << "a key typed before the pause ended the prompt";
  if (pane.syscalls_visible()) {
    EXPECT_EQ(pane.waiting_input(), 0) << "keys typed before the pause are still waiting";
  }
  const PaneScreen waiting_screen = pane.capture();
  expect_report_screen(waiting_screen);
  const PaneState during = pane.state();
  EXPECT_FALSE(during.cursor_visible);
  EXPECT_FALSE(during.alternate_screen);

  pane.send_keys({"x"});
  ASSERT_EQ(pane.wait_for_exit(), 255);
  expect_report_screen(pane.capture());
  const PaneState after = pane.state();
  expect_cursor_below_prompt(after);
  // (The echo of the keys typed ahead went into the scrollback when the
  // screen was cleared; tmux keeps a cleared screen's rows.)
  EXPECT_EQ(after.scrolled_off, during.scrolled_off);
  EXPECT_EQ(pane.modes_after(), pane.modes_before());
  EXPECT_EQ(pane.typed_after_exit(), "\n");
  EXPECT_EQ(read_file(folder_ / "DAYFILE.LST"), sample_dayfile());
}

// With standard input not the keyboard there is no key prompt: the report
// is the last thing shown and the run ends at once.
TEST_F(KeyPromptTest, NoPromptWhenInputIsNotTheKeyboard) {
  PaneOptions options;
  options.input_file = "/dev/null";
  TmuxPane pane(folder_.path(), same_file_arguments(), options);
  ASSERT_EQ(run_to_exit(pane), 255);

  const PaneScreen shown = pane.capture();
  ExpectedScreen expected;
  expect_title(shown, expected);
  EXPECT_TRUE(is_report(shown.row(5), "File already open")) << shown.row(5);
  expected.put(5, 1, shown.row(5));
  EXPECT_SCREEN(shown, expected.rows());
  const PaneState state = pane.state();
  EXPECT_EQ(state.cursor_row, 6u);
  EXPECT_EQ(state.cursor_column, 1u);
  EXPECT_TRUE(state.cursor_visible);
}

// With standard output sent to a file the report goes there, nothing is
// drawn, there is no prompt, and the keyboard's modes are as before.
TEST_F(KeyPromptTest, NoPromptWhenOutputIsNotTheDisplay) {
  PaneOptions options;
  options.output_file = "report.txt";
  TmuxPane pane(folder_.path(), same_file_arguments(), options);
  ASSERT_EQ(run_to_exit(pane), 255);

  EXPECT_SCREEN(pane.capture(), ExpectedScreen().rows());
  const std::string report = read_file(folder_ / "report.txt");
  const std::size_t start = report.find("File already open");
  ASSERT_NE(start, std::string::npos) << report;
  EXPECT_TRUE(
      is_report(report.substr(start, report.find('\r', start) - start), "File already open"))
      << report;
  EXPECT_TRUE(report.ends_with("\r\n")) << report;
  EXPECT_EQ(report.find("Hit any key"), std::string::npos) << report;
  EXPECT_EQ(pane.modes_after(), pane.modes_before());
}

// At the prompt too, SIGINT and SIGQUIT do nothing, while SIGTERM ends the
// program with the keyboard's modes put back and the cursor shown.
TEST_F(KeyPromptTest, SignalsWhileWaitingForTheKey) {
  TmuxPane pane(folder_.path(), same_file_arguments());
  ASSERT_TRUE(start_run(pane));
  ASSERT_TRUE(pane.wait_for_text(7, 1, "Hit any key to return to system"));
  ASSERT_TRUE(wait_for_key_wait(pane));

  kill(pane.program_pid(), SIGINT);
  kill(pane.program_pid(), SIGQUIT);
  ASSERT_TRUE(wait_for_key_wait(pane));
  EXPECT_FALSE(pane.exit_code().has_value());

  kill(pane.program_pid(), SIGTERM);
  ASSERT_EQ(pane.wait_for_exit(), 128 + SIGTERM);
  expect_report_screen(pane.capture());
  EXPECT_TRUE(pane.state().cursor_visible);
  EXPECT_EQ(pane.modes_after(), pane.modes_before());
}

// A run that ends before its console could be made (no memory even for
// that) still waits for a key at the console, and a signal that ends it
// there puts the keyboard's modes back all the same.
TEST_F(KeyPromptTest, SignalWhileARunWithoutMemoryWaitsForTheKey) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers refuse an allocator put before them";
  write_file(folder_ / "DAYFILE.LST", sample_dayfile());
  PaneOptions options;
  options.wrapper = {find_on_path("env"), join({"LD_PRELOAD=", TARNWICK_FAILING_MALLOC_PATH}),
                     "TARNWICK_FAIL_MALLOC=1"};
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "OUT.LST"}, options);
  ASSERT_TRUE(start_run(pane));
  expect_sigterm_at_the_key_wait_puts_the_modes_back(pane);
}

// A run whose standard output is appended to one of its dayfiles: the run
// moves it off that file onto the terminal of standard error, and reports
// 55 there, at the console again.
struct MovedOff {
  const char* name;
  std::vector<std::string> arguments;
  const char* appended_to;
};

inline void PrintTo(const MovedOff& moved, std::ostream* os) { *os << moved.name; }

const MovedOff kMovedOff[] = {
    {"OffTheOutput", {"DAY.LST", "OUT.LST"}, "OUT.LST"},  // 55 as the output is made
    {"OffTheInput", {"DAY.LST", "NEW.LST"}, "DAY.LST"},   // 55 as the input is opened
};

// The dayfiles of such a run, in folder.
void write_moved_off_dayfiles(const std::filesystem::path& folder) {
  write_file(folder / "DAY.LST", "(1) Download A\r\n");
  write_file(folder / "OUT.LST", "old\r\n");
}

class MovedOffPromptTest : public KeyPromptTest, public ::testing::WithParamInterface<MovedOff> {};

// The key prompt of such a run holds the keyboard as any other does: a
// signal that ends the run there puts the keyboard's modes back.
TEST_P(MovedOffPromptTest, SignalAtThePromptPutsTheModesBack) {
  write_moved_off_dayfiles(folder_.path());
  PaneOptions options;
  options.output_file = GetParam().appended_to;
  options.append_output = true;
  TmuxPane pane(folder_.path(), GetParam().arguments, options);
  ASSERT_TRUE(start_run(pane));
  expect_sigterm_at_the_key_wait_puts_the_modes_back(pane);
}

INSTANTIATE_TEST_SUITE_P(Runs, MovedOffPromptTest, ::testing::ValuesIn(kMovedOff),
                         [](const ::testing::TestParamInfo<MovedOff>& info) {
                           return std::string(info.param.name);
                         });

// The same on a pseudo-terminal that a child of the test holds as its
// controlling terminal, the run started in it: SIGTERM once the key wait has
// the keyboard (its canonical mode off).
TEST(MovedOffPromptOnAPseudoTerminal, SignalAtThePromptPutsTheModesBack) {
  for (const MovedOff& moved : kMovedOff) {
    TempFolder folder;
    write_moved_off_dayfiles(folder.path());
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    const tcflag_t before = pty.local_modes();
    const std::string slave_name = ::ptsname(pty.master());
    const std::string output = (folder / moved.appended_to).string();
    std::vector<std::string> words = {program_path()};
    words.insert(words.end(), moved.arguments.begin(), moved.arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setsid();
      const int tty = ::open(slave_name.c_str(), O_RDWR);  // the controlling terminal now
      const int out = ::open(output.c_str(), O_WRONLY | O_APPEND);
      if (tty < 0 || out < 0 || ::chdir(folder.path().c_str()) != 0) ::_exit(126);
      ::dup2(tty, 0);
      ::dup2(out, 1);
      ::dup2(tty, 2);
      ::close_range(3, ~0U, 0);
      ::setenv("TERM", "xterm", 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ASSERT_GT(child, 0);
    std::string shown;
    const bool waiting = poll_until([&] {
      shown += pty.output(10);
      return shown.find("Hit any key to return to system") != std::string::npos &&
             (pty.local_modes() & ICANON) == 0;
    });
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(waiting) << moved.name << ": no key wait; the terminal showed " << shown;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << moved.name << ": status " << status;
    EXPECT_NE(shown.find("File already open"), std::string::npos) << moved.name << ": " << shown;
    EXPECT_EQ(pty.local_modes(), before) << moved.name;
  }
}

class AnswerKeyTest : public KeyPromptTest,
                      public ::testing::WithParamInterface<std::vector<std::string>> {};

// Any key answers, Ctrl-C and Ctrl-\ included; what follows a key's first
// byte (the rest of a function key's escape sequence) does not reach the
// shell after the program.
TEST_P(AnswerKeyTest, EndsTheRunAndLeavesNothingBehind) {
  TmuxPane pane(folder_.path(), same_file_arguments(), keep_typed());
  ASSERT_TRUE(start_run(pane));
  ASSERT_TRUE(pane.wait_for_text(7, 1, "Hit any key to return to system"));
  ASSERT_TRUE(wait_for_key_wait(pane));
  pane.send_keys(GetParam());

  ASSERT_EQ(pane.wait_for_exit(), 255);
  expect_report_screen(pane.capture());
  const PaneState after = pane.state();
  expect_cursor_below_prompt(after);
  EXPECT_EQ(after.scrolled_off, 0u);
  EXPECT_EQ(pane.modes_after(), pane.modes_before());
  EXPECT_EQ(pane.typed_after_exit(), "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AnswerKeyTest,
    ::testing::Values(std::vector<std::string>{"x"}, std::vector<std::string>{"C-c"},
                      std::vector<std::string>{"C-\\"}, std::vector<std::string>{"C-s"},
                      std::vector<std::string>{"C-q"}, std::vector<std::string>{"Escape"},
                      std::vector<std::string>{"F5"}, std::vector<std::string>{"F12"},
                      std::vector<std::string>{"Up"}, std::vector<std::string>{"Enter"}),
    [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
      std::string keys;
      for (const std::string& key : info.param) keys += key;
      return name_of_text(keys);
    });

}  // namespace
}  // namespace tarnwick::test
