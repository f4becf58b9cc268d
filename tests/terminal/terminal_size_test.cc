// Terminals that are not 80 x 25: the program's 80 x 25 screen is drawn from
// the terminal's top-left, clipped where the terminal is smaller, and nothing
// wraps or scrolls on the terminal because of its size.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_fixture.h"

namespace tarnwick::test {
namespace {

struct Size {
  unsigned width;
  unsigned height;
};

void PrintTo(const Size& size, std::ostream* os) { *os << size.width << "x" << size.height; }

class TerminalSizeTest : public TerminalTest, public ::testing::WithParamInterface<Size> {
 protected:
  static PaneOptions sized() {
    PaneOptions options;
    options.width = GetParam().width;
    options.height = GetParam().height;
    return options;
  }
};

TEST_P(TerminalSizeTest, SampleRunIsDrawnFromTheTopLeft) {
  const Size size = GetParam();
  write_file(folder_ / "DAYFILE.LST", sample_dayfile());
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"}, sized());
  ASSERT_EQ(run_to_exit(pane), 0);

  const PaneScreen shown = pane.capture();
  EXPECT_SCREEN(shown, sample_final_screen(shown).rows(size.width, size.height));
  expect_cursor_below_closing(pane.state());
  EXPECT_EQ(read_file(folder_ / "DAYFILE.OUT"), sample_output());
}

// The usage screen's long rows and its 17 rows against the terminal's edges.
TEST_P(TerminalSizeTest, UsageScreenIsClipped) {
  const Size size = GetParam();
  TmuxPane pane(folder_.path(), {"/?"}, sized());
  ASSERT_EQ(run_to_exit(pane), 1);

  ExpectedScreen expected;
  for (unsigned i = 0; i < 17; ++i) expected.put(i + 1, 1, usage_lines()[i]);
  EXPECT_SCREEN(pane.capture(), expected.rows(size.width, size.height));
  const PaneState state = pane.state();
  EXPECT_EQ(state.cursor_row, 18u);
  EXPECT_EQ(state.scrolled_off, 0u);
  EXPECT_EQ(state.cursor_column, 1u);
}

// An event line of 1,600 characters fills the screen to row 24 and scrolls
// it; a terminal of fewer rows must not scroll on its own.
TEST_P(TerminalSizeTest, FullScreenLineIsClipped) {
  const Size size = GetParam();
  const std::string line = ruler(1600);
  write_dayfile({line});
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"}, sized());
  ASSERT_EQ(run_to_exit(pane), 0);

  const PaneScreen shown = pane.capture();
  ExpectedScreen expected;
  expect_title(shown, expected, 2);
  expected.put(2, 70, " 1 ");
  for (unsigned i = 0; i < 20; ++i) expected.put(4 + i, 1, line.substr(std::size_t{i} * 80, 80));
  expected.put(4, 2, join({"Done...", std::string(66, ' ')}));
  EXPECT_SCREEN(shown, expected.rows(size.width, size.height));
  EXPECT_EQ(pane.state().scrolled_off, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizeTest,
                         ::testing::Values(Size{60, 20}, Size{132, 43}, Size{80, 24}, Size{81, 26}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

struct Resize {
  Size from;
  Size to;
};

void PrintTo(const Resize& resize, std::ostream* os) {
  PrintTo(resize.from, os);
  *os << " to ";
  PrintTo(resize.to, os);
}

class ResizeTest : public TerminalTest, public ::testing::WithParamInterface<Resize> {};

// The terminal changes its size while the program waits at its key prompt;
// the frames after that show the screen as the new size allows: cells that
// were hidden come into view, cells that no longer fit are left out.
TEST_P(ResizeTest, FramesFollowTheTerminalsNewSize) {
  const Resize resize = GetParam();
  const StoppedRun run;
  write_file(folder_ / "DAYFILE.LST", run.dayfile_bytes());
  PaneOptions options;
  options.width = resize.from.width;
  options.height = resize.from.height;
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"}, options);
  ASSERT_TRUE(start_run(pane));
  ASSERT_TRUE(pane.wait_for_text(8, 1, "Hit any key to return to system"));
  ASSERT_TRUE(pane.resize(resize.to.width, resize.to.height));
  ASSERT_TRUE(wait_for_key_wait(pane));
  pane.send_keys({"x"});
  ASSERT_EQ(pane.wait_for_exit(), 255);

  const PaneScreen shown = pane.capture();
  ExpectedScreen expected = run.screen(shown);
  expected.put(6, 1, "Type mismatch in line 0 of module TARNWICK at address ");
  expected.put(6, 55, shown.text(6, 55, 9));  // the address
  EXPECT_SCREEN(shown, expected.rows(resize.to.width, resize.to.height));
  const PaneState state = pane.state();
  EXPECT_EQ(state.cursor_row, 9u);
  EXPECT_EQ(state.cursor_column, 1u);
  EXPECT_TRUE(state.cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         ::testing::Values(Resize{{60, 20}, {80, 25}}, Resize{{80, 25}, {60, 20}},
                                           Resize{{60, 20}, {132, 43}}),
                         [](const ::testing::TestParamInfo<Resize>& info) {
                           const Resize& r = info.param;
                           return std::to_string(r.from.width) + "x" +
                                  std::to_string(r.from.height) + "to" +
                                  std::to_string(r.to.width) + "x" + std::to_string(r.to.height);
                         });

class TinyTerminalTest : public TerminalTest, public ::testing::WithParamInterface<Size> {};

// Terminals far smaller than the screen: the run goes through, and what fits
// is drawn. (Where the cursor is shown, outside such a terminal, is left to
// the terminal.)
TEST_P(TinyTerminalTest, RunCompletesAndWhatFitsIsDrawn) {
  const Size size = GetParam();
  write_file(folder_ / "DAYFILE.LST", sample_dayfile());
  PaneOptions options;
  options.width = size.width;
  options.height = size.height;
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"}, options);
  ASSERT_EQ(run_to_exit(pane), 0);

  const PaneScreen shown = pane.capture();
  ExpectedScreen expected;
  expected.put(3, 1, "Tarnwick");  // the title's start, all these terminals show of it
  expected.put(4, 2, "Done...");
  const std::vector<std::string> rows = expected.rows(size.width, size.height);
  EXPECT_SCREEN(shown, rows);
  EXPECT_TRUE(pane.state().cursor_visible);
  EXPECT_EQ(pane.state().scrolled_off, 0u);
  EXPECT_EQ(read_file(folder_ / "DAYFILE.OUT"), sample_output());
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyTerminalTest,
                         ::testing::Values(Size{1, 1}, Size{8, 3}, Size{2, 30}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace tarnwick::test
