// Stream mode on a terminal: with TERM unset or "dumb" the texts go to the
// terminal as a plain stream of lines, and even then no byte of a dayfile
// reaches the terminal as a control byte.
#include <termios.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tmux_stream_check.h"
#include "terminal/output_fifo.h"
#include "terminal/terminal_fixture.h"

namespace tarnwick::test {
namespace {

// TERM dumb or unset: no drawing, the texts as a plain stream.
class StreamModeTest : public TerminalTest, public ::testing::WithParamInterface<TerminalKind> {};

TEST_P(StreamModeTest, PlainLinesAndNoControlBytes) {
  const TerminalKind& c = GetParam();
  const std::string line =
      "(1) Download \x1b]2;PWNED\x07 \x1b[?1049h\x1b[2J\x1b[31m \x9b"
      "2J \x01\xB0\xDB\x7F end";
  write_dayfile({line});
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"}, keeping_bytes(c));
  PaneState before;
  ASSERT_EQ(run_to_exit(pane, before), 0);

  const PaneState after = pane.state();
  expect_terminal_kept(before, after);
  EXPECT_EQ(after.cursor_row, 10u);
  EXPECT_EQ(after.cursor_column, 1u);
  const std::string bytes = pane.program_bytes();
  EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
  EXPECT_EQ(unexpected_terminal_bytes(bytes, c.utf8), "");

  // Two empty lines and the title; the count; 73 blanks; the event line; 73
  // blanks; the two closing texts.
  const PaneScreen shown = pane.capture();
  ExpectedScreen expected;
  expect_title(shown, expected);
  expected.put(4, 1, " 1 ");
  expected.put(6, 1, shown.row(6));
  expected.put(8, 1, "Closing files and purging buffers...");
  expected.put(9, 1, "Done...");
  EXPECT_SCREEN(shown, expected.rows());
  EXPECT_TRUE(shown.row(6).starts_with("(1) Download ")) << shown.row(6);
  EXPECT_EQ(read_file(folder_ / "DAYFILE.OUT"), dayfile({line}));
}

INSTANTIATE_TEST_SUITE_P(Terms, StreamModeTest,
                         ::testing::Values(TerminalKind{"dumb", "C.UTF-8", true},
                                           TerminalKind{"dumb", "C", false},
                                           TerminalKind{"", "C.UTF-8", true},
                                           TerminalKind{"", "C", false}),
                         [](const ::testing::TestParamInfo<TerminalKind>& info) {
                           return std::string(*info.param.term ? "Dumb" : "Unset") +
                                  (info.param.utf8 ? "Utf8" : "Ascii");
                         });

// Standard output a pipe, the keyboard the terminal (`tarnwick ... | less`):
// the program draws nothing on the terminal and leaves its modes alone, both
// while it runs and at its end, when a pager may have set modes of its own.
TEST_F(TerminalTest, StreamElsewhereLeavesTheTerminalsModesAlone) {
  write_file(folder_ / "DAYFILE.LST", sample_copies(300));  // megabytes: the pipe fills
  OutputFifo stream(folder_ / "STREAM");
  ASSERT_TRUE(stream.ok());
  PaneOptions options;
  options.output_file = "STREAM";
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"}, options);
  ASSERT_TRUE(start_run(pane, stream));

  std::optional<struct termios> during = pane.terminal_modes();
  ASSERT_TRUE(during.has_value());
  EXPECT_TRUE(during->c_lflag & ECHO) << "the program took the terminal's echo";
  EXPECT_TRUE(during->c_lflag & ISIG) << "the program took the terminal's signal keys";
  struct termios pager = *during;  // as less sets them
  pager.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  ASSERT_TRUE(pane.set_terminal_modes(pager));

  stream.read_all();
  ASSERT_EQ(pane.wait_for_exit(), 0);
  std::optional<struct termios> after = pane.terminal_modes();
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->c_lflag, pager.c_lflag) << "the pager's modes were put back over";
  EXPECT_EQ(after->c_iflag, pager.c_iflag);
}

}  // namespace
}  // namespace tarnwick::test
