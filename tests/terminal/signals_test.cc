// Signals during a run on the terminal. The output dayfile is a FIFO that
// the test reads, so the run stands still, mid-way, for as long as the test
// holds back the rest of its output: the signals surely arrive while it runs.
#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tmux_stream_check.h"
#include "terminal/output_fifo.h"
#include "terminal/terminal_fixture.h"

namespace tarnwick::test {
namespace {

constexpr unsigned kCopies = 300;  // of the sample's 147 lines: 44,100 lines

// The sample, its closing Ctrl-Z taken off, many times over.
std::string large_dayfile() {
  std::string one = sample_dayfile();
  while (!one.empty() && one.back() == '\x1a') one.pop_back();
  std::string out;
  for (unsigned i = 0; i < kCopies; ++i) out += one;
  return out;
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
  ASSERT_TRUE(start_run(pane));
  ASSERT_TRUE(fifo.read_first());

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
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "OUT.LST"}, options);
  ASSERT_TRUE(start_run(pane));
  ASSERT_TRUE(fifo.read_first());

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

INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

}  // namespace
}  // namespace tarnwick::test
