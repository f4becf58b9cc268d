// Signals during a run on the terminal. The output dayfile is a FIFO that
// the test reads, so the run stands still, mid-way, for as long as the test
// holds back the rest of its output: the signals surely arrive while it runs.
#include <signal.h>

#include <stdlib.h>
#include <string.h>

#include <termios.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/tmux_stream_check.h"
#include "terminal/output_fifo.h"
#include "terminal/terminal_fixture.h"

namespace tarnwick::test {
namespace {

constexpr unsigned kCopies = 300;  // of the sample's 147 lines: 44,100 lines

// The sample many times over.
std::string large_dayfile() { return sample_copies(kCopies); }

std::string signal_name(int signal_number) {
  if (signal_number == SIGRTMIN) return "SIGRTMIN";
  const char* abbreviation = sigabbrev_np(signal_number);
  return abbreviation != nullptr ? join({"SIG", abbreviation}) : std::to_string(signal_number);
}

class SignalTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    write_file(folder_ / "DAYFILE.LST", large_dayfile());
  }

  // The output of the same run with standard output not a terminal.
  static std::string reference_output() {
    TempFolder reference;
    write_file(reference / "DAYFILE.LST", large_dayfile());
    EXPECT_EQ(run_tarnwick(reference.path(), {"DAYFILE.LST", "DAYFILE.OUT"}).exit_code, 0);
    return read_file(reference / "DAYFILE.OUT");
  }
};

// Ctrl-C and Ctrl-\ typed, and SIGINT and SIGQUIT sent, change nothing: the
// run completes with its whole output and its normal final screen.
TEST_F(SignalTest, InterruptKeysChangeNothing) {
  OutputFifo fifo(folder_ / "OUT.LST");
  ASSERT_TRUE(fifo.ok());
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "OUT.LST"});
  ASSERT_TRUE(start_run(pane, fifo));

  const int before = pane.waiting_input();
  // The Enter after the two keys shows when the terminal has taken them
  // (whatever it made of them, a signal or a byte).
  pane.send_keys({"C-c", "C-\\", "C-c", "Enter"});
  poll_until([&] { return pane.waiting_input() > before; }, std::chrono::seconds(2));
  kill(pane.program_pid(), SIGINT);
  kill(pane.program_pid(), SIGQUIT);
  EXPECT_FALSE(pane.exit_code().has_value()) << "the run ended before its output was read";

  const std::string output = fifo.read_all();
  ASSERT_EQ(pane.wait_for_exit(), 0);
  EXPECT_TRUE(output == reference_output())
      << "the output dayfile is not complete: " << output.size() << " bytes";
  const PaneScreen shown = pane.capture();
  ExpectedScreen expected = finished_run_screen(shown, 147ul * kCopies);
  expected.put(4, 75, "rds");
  EXPECT_SCREEN(shown, expected.rows());
  expect_cursor_below_closing(pane.state());
}

class TerminationTest : public SignalTest, public ::testing::WithParamInterface<int> {};

// SIGTERM and SIGHUP end the program by that signal, the terminal put back
// first: cursor shown, attributes reset, the input's modes as before, and no
// escape sequence cut short.
TEST_P(TerminationTest, EndsByTheSignalWithTheTerminalRestored) {
  const int signal_number = GetParam();
  OutputFifo fifo(folder_ / "OUT.LST");
  ASSERT_TRUE(fifo.ok());
  PaneOptions options;
  options.text_after_exit = "PROMPT";
  options.keep_terminal_bytes = true;
  options.prelude = "ulimit -c 0";  // no core file of those that write one
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "OUT.LST"}, options);
  ASSERT_TRUE(start_run(pane, fifo));

  kill(pane.program_pid(), signal_number);
  ASSERT_EQ(pane.wait_for_exit(), 128 + signal_number);

  const PaneState state = pane.state();
  EXPECT_TRUE(state.cursor_visible);
  EXPECT_FALSE(state.alternate_screen);
  EXPECT_EQ(pane.modes_after(), pane.modes_before());
  // The text after the program stands just before the cursor.
  const PaneScreen shown = pane.capture(true);
  ASSERT_GT(state.cursor_column, 6u) << shown.dump();
  const unsigned column = state.cursor_column - 6;
  EXPECT_EQ(shown.text(state.cursor_row, column, 6), "PROMPT") << shown.dump();
  for (unsigned c = column; c < column + 6; ++c) {
    const PaneCell& cell = shown.cell(state.cursor_row, c);
    EXPECT_TRUE(cell.foreground == kDefaultColour && cell.background == kDefaultColour &&
                cell.attributes == 0)
        << "column " << c << ": colours " << cell.foreground << " on " << cell.background;
  }
  EXPECT_EQ(unexpected_terminal_bytes(pane.program_bytes(), true), "");
}

// Every signal whose default ends the process ends it the same way: those
// that the system sends the program (SIGHUP of a closed terminal, SIGALRM,
// SIGXCPU of a CPU time limit, SIGVTALRM, SIGPROF) and those that anyone
// may send. (A CPU time limit itself: CpuTimeLimitTest.)
INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                           SIGPROF, SIGXCPU, SIGRTMIN),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return signal_name(info.param);
                         });

// With standard input no terminal (</dev/null) the program still draws, and
// a signal that ends it puts the display back all the same: the cursor
// shown, the attributes reset for what follows.
TEST_F(SignalTest, EndWithInputNoTerminalRestoresTheDisplay) {
  OutputFifo fifo(folder_ / "OUT.LST");
  ASSERT_TRUE(fifo.ok());
  PaneOptions options;
  options.input_file = "/dev/null";
  options.text_after_exit = "PROMPT";
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "OUT.LST"}, options);
  ASSERT_TRUE(start_run(pane, fifo));

  kill(pane.program_pid(), SIGTERM);
  ASSERT_EQ(pane.wait_for_exit(), 128 + SIGTERM);
  const PaneState state = pane.state();
  EXPECT_TRUE(state.cursor_visible);
  const PaneScreen shown = pane.capture(true);
  ASSERT_GT(state.cursor_column, 6u) << shown.dump();
  const PaneCell& cell = shown.cell(state.cursor_row, state.cursor_column - 1);
  EXPECT_TRUE(cell.foreground == kDefaultColour && cell.background == kDefaultColour)
      << "colours " << cell.foreground << " on " << cell.background;
}

// A resize during the run is no signal that ends it: the terminal stays the
// run's, typed keys not echoed, until the run's own end.
TEST_F(SignalTest, ResizeLeavesTheTerminalToTheRun) {
  OutputFifo fifo(folder_ / "OUT.LST");
  ASSERT_TRUE(fifo.ok());
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "OUT.LST"});
  ASSERT_TRUE(start_run(pane, fifo));

  ASSERT_TRUE(pane.resize(100, 30));
  kill(pane.program_pid(), SIGWINCH);  // the resize's own, once more: surely delivered now
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::optional<struct termios> during = pane.terminal_modes();
  ASSERT_TRUE(during.has_value());
  EXPECT_FALSE(during->c_lflag & ECHO) << "the terminal was given back mid-run";
  EXPECT_FALSE(pane.exit_code().has_value());

  fifo.read_all();
  ASSERT_EQ(pane.wait_for_exit(), 0);
  EXPECT_EQ(pane.modes_after(), pane.modes_before());
}

// A signal ignored when the program starts (nohup, `trap '' HUP`) stays
// ignored: the run goes on to its end, its output complete.
TEST_F(SignalTest, HangupIgnoredAtStartStaysIgnored) {
  OutputFifo fifo(folder_ / "OUT.LST");
  ASSERT_TRUE(fifo.ok());
  PaneOptions options;
  options.prelude = "trap '' HUP";
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "OUT.LST"}, options);
  ASSERT_TRUE(start_run(pane, fifo));

  kill(pane.program_pid(), SIGHUP);
  const std::string output = fifo.read_all();
  ASSERT_EQ(pane.wait_for_exit(), 0);
  EXPECT_TRUE(output == reference_output())
      << "the output dayfile is not complete: " << output.size() << " bytes";
  EXPECT_EQ(pane.modes_after(), pane.modes_before());
}

// A CPU time limit (`ulimit -S -t`) that the run reaches: SIGXCPU ends it
// with the terminal restored. The process first spends all but a few
// hundredths of a second of its limit, so that the run reaches it midway.
TEST_F(SignalTest, CpuTimeLimitEndsTheRunWithTheTerminalRestored) {
  // 882,000 lines, a tenth of a second's work.
  write_file(folder_ / "BIG.LST", sample_copies(20 * kCopies));
  PaneOptions options;
  // Until its own CPU time (fields 14 and 15 of /proc/self/stat, in
  // hundredths of a second) reaches 0.97 s.
  options.prelude =
      "spend() { while :; do read -r s < /proc/$$/stat; set -- $s; "
      "[ $((${14} + ${15})) -lt 97 ] || break; done; }; spend; ulimit -c 0; ulimit -S -t 1";
  TmuxPane pane(folder_.path(), {"BIG.LST", "OUT.LST"}, options);
  ASSERT_EQ(run_to_exit(pane, std::chrono::seconds(30)), 128 + SIGXCPU) << pane.capture().dump();
  EXPECT_TRUE(pane.state().cursor_visible);
  EXPECT_EQ(pane.modes_after(), pane.modes_before());
}

// Where strace makes a signal arrive: at the nth of the program's ioctl
// calls that set the terminal's modes, with that call made or failed as the
// injection says.
struct ModeChange {
  const char* name;
  int nth_setting;  // 1 quiets the keyboard, 2 puts its modes back
  const char* injection;
};

inline void PrintTo(const ModeChange& change, std::ostream* os) { *os << change.name; }

class ModeChangeSignalTest : public SignalTest, public ::testing::WithParamInterface<ModeChange> {
 protected:
  // The program run by strace with these options. A sanitizer's leak check
  // cannot run under a tracer: it is left out of the traced runs.
  static std::vector<std::string> traced(const std::string& strace,
                                         const std::vector<std::string>& options) {
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> words = {
        find_on_path("env"),
        join({"ASAN_OPTIONS=", sanitizer_options ? sanitizer_options : "", ":detect_leaks=0"}),
        strace, "-qq"};
    words.insert(words.end(), options.begin(), options.end());
    return words;
  }

  // Which of the program's ioctl calls (from 1) is the nth that sets the
  // modes, in a run of the sample traced by strace; 0, the test skipped,
  // where strace cannot trace.
  int setting_call(const std::string& strace, int nth) {
    const std::filesystem::path log = folder_ / "ioctls.txt";
    PaneOptions options;
    options.wrapper = traced(strace, {"-o", log.string(), "-e", "trace=ioctl"});
    TmuxPane pane(folder_.path(), {"SAMPLE.LST", "OUT.LST"}, options);
    if (run_to_exit(pane) != 0 || read_file(log).empty()) return 0;
    const std::string calls = read_file(log);
    int call = 0;
    int settings = 0;
    std::size_t start = 0;
    while (start < calls.size()) {
      std::size_t end = calls.find('\n', start);
      if (end == std::string::npos) end = calls.size();
      const std::string_view line(calls.data() + start, end - start);
      if (line.starts_with("ioctl(")) {
        ++call;
        if (line.find("TCSETS") != std::string_view::npos && ++settings == nth) return call;
      }
      start = end + 1;
    }
    ADD_FAILURE() << "no mode change " << nth << " in\n" << calls;
    return 0;
  }
};

// SIGTERM right after the keyboard's modes were changed, or while the change
// that puts them back is interrupted: the handler is in place before the
// first change and restores the modes until the last one is done.
TEST_P(ModeChangeSignalTest, SignalAtTheChangeLeavesTheModesAsBefore) {
  const std::string strace = TARNWICK_STRACE_PATH;  // as configure found it
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (it makes the signal arrive)";
  write_file(folder_ / "SAMPLE.LST", sample_dayfile());
  const int call = setting_call(strace, GetParam().nth_setting);
  if (call == 0) GTEST_SKIP() << "strace cannot trace the program here";

  PaneOptions options;
  const std::string injection =
      join({"inject=ioctl:", GetParam().injection, ":when=", std::to_string(call)});
  options.wrapper = traced(strace, {"-o", "/dev/null", "-e", "trace=ioctl", "-e", injection});
  TmuxPane pane(folder_.path(), {"SAMPLE.LST", "OUT.LST"}, options);
  ASSERT_EQ(run_to_exit(pane), 128 + SIGTERM);
  EXPECT_EQ(pane.modes_after(), pane.modes_before());
  EXPECT_TRUE(pane.state().cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ModeChangeSignalTest,
    ::testing::Values(ModeChange{"RightAfterTheFirstChange", 1, "signal=SIGTERM"},
                      ModeChange{"WhileTheyArePutBack", 2, "error=EINTR:signal=SIGTERM"}),
    [](const ::testing::TestParamInfo<ModeChange>& info) { return std::string(info.param.name); });

class StalledTerminalTest : public SignalTest, public ::testing::WithParamInterface<int> {};

// A terminal that takes no more output (Ctrl-S typed, a stalled link) does
// not hold off SIGTERM or SIGHUP while the program waits to draw on it: the
// run ends at once, the terminal's modes put back.
TEST_P(StalledTerminalTest, SignalEndsTheRunAtOnce) {
  const int signal_number = GetParam();
  OutputFifo fifo(folder_ / "OUT.LST");
  ASSERT_TRUE(fifo.ok());
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "OUT.LST"});
  ASSERT_TRUE(start_run(pane, fifo));

  pane.send_keys({"C-s"});
  std::thread reader([&] { fifo.read_all(); });  // the run goes on, to the next frame
  if (!pane.wait_until_writing_terminal()) std::this_thread::sleep_for(std::chrono::seconds(1));
  kill(pane.program_pid(), signal_number);
  const bool ended =
      poll_until([&] { return pane.exit_code().has_value(); }, std::chrono::seconds(3));
  pane.send_keys({"C-q"});
  reader.join();
  EXPECT_TRUE(ended) << "the program still ran 3 s after the signal";
  ASSERT_EQ(pane.wait_for_exit(), 128 + signal_number);
  EXPECT_EQ(pane.modes_after(), pane.modes_before());
  EXPECT_TRUE(pane.state().cursor_visible) << "the restoring bytes were dropped";
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledTerminalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return signal_name(info.param);
                         });

}  // namespace
}  // namespace tarnwick::test
