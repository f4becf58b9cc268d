// Drawing is paced: what reaches the terminal grows with the run's duration,
// not with its number of lines, and the last frame is the final screen.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/tmux_stream_check.h"
#include "terminal/terminal_fixture.h"

namespace tarnwick::test {
namespace {

constexpr unsigned kLines = 1000000;

class PacingTest : public TerminalTest {};

// A million event lines, every one different and every one with a bell.
TEST_F(PacingTest, MillionLinesSendLittleToTheTerminal) {
  {
    std::ofstream out(folder_ / "DAYFILE.LST", std::ios::binary);
    std::string line;
    for (unsigned i = 1; i <= kLines; ++i) {
      line.assign(1, '(');
      line += std::to_string(i % 10);
      line += ") Upload of file #";
      line += std::to_string(i);
      line += i % 2 ? " by a user\a\r\n" : " by another user, with a longer line\a\r\n";
      out << line;
    }
  }
  PaneOptions options;
  options.keep_terminal_bytes = true;
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"}, options);
  ASSERT_TRUE(pane.ready());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(pane.go());
  ASSERT_EQ(pane.wait_for_exit(std::chrono::seconds(40)), 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const std::string bytes = pane.program_bytes();
  const auto bells = std::count(bytes.begin(), bytes.end(), '\a');
  RecordProperty("terminal_bytes", static_cast<int>(bytes.size()));
  RecordProperty("bells", static_cast<int>(bells));
  RecordProperty("milliseconds", static_cast<int>(seconds * 1000));
  EXPECT_LT(bytes.size(), 200u * 1024) << "in " << seconds << " s";
  // At most one bell a frame, at most about 30 frames a second.
  EXPECT_GE(bells, 1);
  EXPECT_LE(bells, 2 + static_cast<long>(40 * seconds)) << "in " << seconds << " s";
  EXPECT_EQ(unexpected_terminal_bytes(bytes, true), "");

  const PaneScreen shown = pane.capture();
  EXPECT_SCREEN(shown, finished_run_screen(shown, kLines).rows());
  expect_cursor_below_closing(pane.state());
}

}  // namespace
}  // namespace tarnwick::test
