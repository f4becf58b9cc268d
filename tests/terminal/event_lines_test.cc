// Event lines of awkward lengths on the progress display: what stays in
// columns 75 to 80 of row 4, lines shown from row 5, and a line long enough
// to scroll the screen.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_fixture.h"

namespace tarnwick::test {
namespace {

class EventLineTest : public TerminalTest {
 protected:
  // Runs the dayfile to its end; the screen as tmux shows it then.
  PaneScreen run_to_end(const std::string& dayfile_bytes) {
    write_file(folder_ / "DAYFILE.LST", dayfile_bytes);
    TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"});
    if (!start_run(pane)) return {};
    EXPECT_EQ(pane.wait_for_exit(), 0);
    expect_cursor_below_closing(pane.state());
    return pane.capture();
  }
};

class LeftoverColumnsTest : public EventLineTest, public ::testing::WithParamInterface<unsigned> {};

// A line of 74 to 79 characters reaches past column 74; the 73 blanks before
// the next line, and the closing texts, leave its end in columns 75 to 80.
TEST_P(LeftoverColumnsTest, LongLineLeavesItsEndBehindAShorterOne) {
  const unsigned length = GetParam();
  const std::string long_line = ruler(length);
  const PaneScreen shown = run_to_end(dayfile({long_line, "short one"}));
  ASSERT_EQ(shown.height(), 25u);

  ExpectedScreen expected = finished_run_screen(shown, 2);
  expected.put(4, 75, long_line.substr(73));
  EXPECT_SCREEN(shown, expected.rows());
}

std::string length_name(const ::testing::TestParamInfo<unsigned>& info) {
  return "Length" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LeftoverColumnsTest, ::testing::Range(74u, 80u), length_name);

// The same while the run stands still: the line after the long one is shown
// on row 4, and the long line's end beside it. A node-number text that cannot
// be read stops the run right after that progress display, with the report
// and the key prompt below it.
TEST_F(EventLineTest, ShorterLineIsShownBesideTheLeftover) {
  const StoppedRun run;
  write_file(folder_ / "DAYFILE.LST", run.dayfile_bytes());
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"});
  ASSERT_TRUE(start_run(pane));
  ASSERT_TRUE(pane.wait_for_text(8, 1, "Hit any key to return to system"));

  const PaneScreen shown = pane.capture();
  ExpectedScreen expected = run.screen(shown);
  EXPECT_TRUE(is_report(shown.row(6), "Type mismatch")) << shown.row(6);
  expected.put(6, 1, shown.row(6));
  EXPECT_SCREEN(shown, expected.rows());

  ASSERT_TRUE(wait_for_key_wait(pane));
  pane.send_keys({"x"});
  EXPECT_EQ(pane.wait_for_exit(), 255);
}

class WideLineTest : public EventLineTest, public ::testing::WithParamInterface<unsigned> {};

// A line of 80 characters or more does not fit after column 1: it starts on
// row 5, 80 characters a row; row 4 keeps the blanks written before it. 1,520
// characters end on row 23, so their line end reaches row 24 without a scroll.
TEST_P(WideLineTest, IsShownFromRow5) {
  const unsigned length = GetParam();
  const std::string line = ruler(length);
  const PaneScreen shown = run_to_end(dayfile({line}));
  ASSERT_EQ(shown.height(), 25u);

  ExpectedScreen expected = finished_run_screen(shown, 1);
  for (unsigned start = 0, row = 5; start < length; start += 80, ++row) {
    expected.put(row, 1, line.substr(start, 80));
  }
  EXPECT_SCREEN(shown, expected.rows());
}

INSTANTIATE_TEST_SUITE_P(Lengths, WideLineTest, ::testing::Values(80u, 81u, 160u, 1520u),
                         length_name);

// 1,600 characters fill rows 5 to 24 exactly; the line end after them scrolls
// rows 1 to 24 up by one: the title moves to row 2, the line to rows 4 to 23.
// The closing texts then land on row 4, over the line's first row (its first
// character and its columns 75 to 80 stay), and the cursor ends on row 5.
TEST_F(EventLineTest, LineOf1600CharactersScrollsOnce) {
  const std::string line = ruler(1600);
  const PaneScreen shown = run_to_end(dayfile({line}));
  ASSERT_EQ(shown.height(), 25u);

  ExpectedScreen expected;
  expect_title(shown, expected, 2);
  expected.put(2, 70, " 1 ");
  for (unsigned i = 0; i < 20; ++i) expected.put(4 + i, 1, line.substr(std::size_t{i} * 80, 80));
  expected.put(4, 2, join({"Done...", std::string(66, ' ')}));  // columns 2 to 74
  EXPECT_SCREEN(shown, expected.rows());
}

struct ControlCase {
  const char* name;
  std::string line;
  std::vector<std::pair<unsigned, std::string>> rows;  // (row, text from column 1)
  bool titled;                                         // title and count still on row 3
};

void PrintTo(const ControlCase& c, std::ostream* os) {
  *os << c.name << ": " << ::testing::PrintToString(c.line);
}

class ControlByteTest : public EventLineTest, public ::testing::WithParamInterface<ControlCase> {};

// Bytes that move the cursor or clear the screen act on the program's own
// screen, and the terminal shows that screen.
TEST_P(ControlByteTest, TerminalShowsTheScreenTheyMake) {
  const ControlCase& c = GetParam();
  const PaneScreen shown = run_to_end(dayfile({c.line}));
  ASSERT_EQ(shown.height(), 25u);

  ExpectedScreen expected;
  if (c.titled) {
    expect_title(shown, expected);
    expected.put(3, 70, " 1 ");
  }
  expected.put(4, 2, "Done...");
  for (const auto& [row, text] : c.rows) expected.put(row, 1, text);
  EXPECT_SCREEN(shown, expected.rows());
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ControlByteTest,
    ::testing::Values(
        // A form feed clears the whole screen, title and count included.
        ControlCase{"FormFeed",
                    "AB\x0c"
                    "CD",
                    {{1, "CD"}},
                    false},
        // A vertical tab sends the cursor home.
        ControlCase{"VerticalTab", "\x0bXY", {{1, "XY"}}, true},
        // A tab after a full row wraps, then blanks up to column 9.
        ControlCase{
            "TabAfterFullRow", ruler(80) + "\tT", {{5, ruler(80)}, {6, "        T"}}, true}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick::test
