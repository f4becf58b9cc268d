// The screens of whole runs on an 80 x 25 terminal: a complete run of the
// sample, the missing-input screen and the usage screen, cell for cell, with
// the cursor and the exit code that follow them.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_fixture.h"

namespace tarnwick::test {
namespace {

class RunScreenTest : public TerminalTest {};

TEST_F(RunScreenTest, CompleteRunOfTheSampleLeavesTheFinalScreen) {
  write_file(folder_ / "DAYFILE.LST", sample_dayfile());
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"});
  ASSERT_EQ(run_to_exit(pane), 0);

  const PaneScreen shown = pane.capture(true);
  EXPECT_SCREEN(shown, sample_final_screen(shown).rows());
  // Every cell of the screen light grey on black, nothing else.
  for (unsigned r = 1; r <= 25; ++r) {
    for (unsigned c = 1; c <= 80; ++c) {
      const PaneCell& cell = shown.cell(r, c);
      ASSERT_TRUE(cell.foreground == 7 && cell.background == 0 && cell.attributes == 0)
          << "row " << r << ", column " << c << ": colours " << cell.foreground << " on "
          << cell.background << ", attributes " << cell.attributes;
    }
  }
  const PaneState state = pane.state();
  EXPECT_EQ(state.cursor_row, 5u);
  EXPECT_EQ(state.cursor_column, 1u);
  EXPECT_TRUE(state.cursor_visible);
  EXPECT_FALSE(state.alternate_screen);
  EXPECT_EQ(state.scrolled_off, 0u);
  EXPECT_EQ(pane.modes_after(), pane.modes_before());
  EXPECT_EQ(read_file(folder_ / "DAYFILE.OUT"), sample_output());
}

// What the shell writes next is in the terminal's own colours again.
TEST_F(RunScreenTest, AttributesAreResetForWhatFollows) {
  write_file(folder_ / "DAYFILE.LST", sample_dayfile());
  PaneOptions options;
  options.text_after_exit = "PROMPT";
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"}, options);
  ASSERT_EQ(run_to_exit(pane), 0);

  const PaneScreen shown = pane.capture(true);
  EXPECT_EQ(shown.text(5, 1, 6), "PROMPT") << shown.dump();
  for (unsigned c = 1; c <= 6; ++c) {
    const PaneCell& cell = shown.cell(5, c);
    EXPECT_TRUE(cell.foreground == kDefaultColour && cell.background == kDefaultColour &&
                cell.attributes == 0)
        << "column " << c << ": colours " << cell.foreground << " on " << cell.background;
  }
}

struct MissingCase {
  std::string argument;  // as typed
  std::string shown;     // as the message shows it
};

void PrintTo(const MissingCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.argument) << ", shown as " << ::testing::PrintToString(c.shown);
}

class MissingInputTest : public TerminalTest, public ::testing::WithParamInterface<MissingCase> {};

// Up to 29 characters the name follows the 51-character message on row 2; a
// longer one starts on row 3 and moves the two texts after it down.
TEST_P(MissingInputTest, ShowsTheMessageAndEndsWithCode2) {
  const MissingCase& c = GetParam();
  TmuxPane pane(folder_.path(), {c.argument});
  ASSERT_EQ(run_to_exit(pane), 2);

  ExpectedScreen expected;
  expected.put(2, 1, "ERROR! : Could not find TBBS dayfile specified as :");
  unsigned row = 3;
  if (c.shown.size() <= 29) {
    expected.put(2, 52, c.shown);
  } else {
    expected.put(3, 1, c.shown);
    row = 4;
  }
  expected.put(row, 1, "No dayfile processed.");
  expected.put(row + 1, 1, "Exiting with errorlevel code 2");
  EXPECT_SCREEN(pane.capture(), expected.rows());
  const PaneState state = pane.state();
  EXPECT_EQ(state.cursor_row, row + 2);
  EXPECT_EQ(state.scrolled_off, 0u);
  EXPECT_EQ(state.cursor_column, 1u);
  EXPECT_TRUE(state.cursor_visible);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "DAYFILE.OUT"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, MissingInputTest,
    ::testing::Values(MissingCase{"nofile.lst", "NOFILE.LST"},
                      MissingCase{"NO\\SUCH\\DIR\\ANYWHERE\\DAYS.LST",  // 29 characters
                                  "NO\\SUCH\\DIR\\ANYWHERE\\DAYS.LST"},
                      MissingCase{"no\\such\\dir\\anywhere\\dayfi.lst",  // 30 characters
                                  "NO\\SUCH\\DIR\\ANYWHERE\\DAYFI.LST"},
                      MissingCase{"NO/SUCH/DIRECTORY/AT/ALL/ANYWHERE/NEAR/HERE/DAYFILE.LST",
                                  "NO/SUCH/DIRECTORY/AT/ALL/ANYWHERE/NEAR/HERE/DAYFILE.LST"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) {
      return "NameOf" + std::to_string(info.param.shown.size()) + "Characters";
    });

TEST_F(RunScreenTest, UsageScreenFillsRows1To17) {
  TmuxPane pane(folder_.path(), {});
  ASSERT_EQ(run_to_exit(pane), 1);

  ExpectedScreen expected;
  for (unsigned i = 0; i < 17; ++i) expected.put(i + 1, 1, usage_lines()[i]);
  EXPECT_SCREEN(pane.capture(), expected.rows());
  const PaneState state = pane.state();
  EXPECT_EQ(state.cursor_row, 18u);
  EXPECT_EQ(state.scrolled_off, 0u);
  EXPECT_EQ(state.cursor_column, 1u);
  EXPECT_TRUE(state.cursor_visible);
}

}  // namespace
}  // namespace tarnwick::test
