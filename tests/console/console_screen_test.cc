// The console on the display: texts, the fit rule, wrapping, line ends and
// scrolling, on 80 x 25 as the program uses it and on other sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console_test_support.h"
#include "support/fatal_number.h"

namespace tarnwick {
namespace {

using test::cells_of;
using test::Cursor;
using test::cursor_of;
using test::fatal_number;
using test::letters;
using test::row_of;

// Fixture for an 80 x 25 console in display mode, whose cursor and cells each test reads back
// after a few calls. A text of n bytes at column c gets a line end first when c is past 1 and c +
// n - 1 exceeds the width; a text starting in column 1 wraps instead. A line end past the
// scrolling area moves every row but the bottom one up. The tests pick lengths one below and one
// above these limits, so a shift of one cell fails.
class ScreenLayout : public ::testing::Test {
 protected:
  // The screen as the run leaves it after the title.
  void show_title() {
    console.clear_screen();
    console.print_line("");
    console.print_line("");
    console.print_line(title);
  }

  // The count of the lines read, where the progress display shows it.
  void show_count(std::int32_t value) {
    show_title();
    console.locate(3, 70);
    console.print_count(value);
  }

  void expect_cursor(unsigned row, unsigned column) {
    EXPECT_EQ(cursor_of(console), (Cursor{row, column}));
  }

  Console console{80, 25, false};
  const std::string title = std::string("Tarnwick 1.0") + std::string(56, '=');  // 68 characters
};

TEST_F(ScreenLayout, TitleOnRowThree) {
  show_title();
  EXPECT_EQ(row_of(console, 1), std::string(80, ' '));
  EXPECT_EQ(row_of(console, 2), std::string(80, ' '));
  EXPECT_EQ(row_of(console, 3), title + std::string(12, ' '));
  expect_cursor(4, 1);
}

// The title ends in column 68, so the count at column 70 leaves one blank between them. Its text
// is three bytes, since a value that is not negative has a blank where the sign would be and a
// blank follows the digits.
TEST_F(ScreenLayout, CountAtRowThreeColumnSeventy) {
  show_count(7);
  EXPECT_EQ(cells_of(console, 3, 70, 72), " 7 ");
  EXPECT_EQ(cells_of(console, 3, 1, 68), title);
  expect_cursor(4, 1);
}

// Nine digits make 11 bytes, and 70 + 11 - 1 = 80 still fits. The cursor then waits in column 81,
// and the line end after the count must take it down one row, not two.
TEST_F(ScreenLayout, NineDigitCountEndsInColumnEightyAndMovesOneRow) {
  show_count(999999999);
  EXPECT_EQ(cells_of(console, 3, 70, 80), " 999999999 ");
  expect_cursor(4, 1);
}

// Ten digits make 12 bytes, and 70 + 12 - 1 = 81 does not fit. One line end comes before the count
// and one after it, so the cursor goes from row 3 to row 5.
TEST_F(ScreenLayout, TenDigitCountMovesToTheNextRowFirst) {
  show_count(1000000000);
  EXPECT_EQ(cells_of(console, 3, 69, 80), std::string(12, ' '));
  EXPECT_EQ(cells_of(console, 4, 1, 12), " 1000000000 ");
  expect_cursor(5, 1);
}

TEST_F(ScreenLayout, BlankingRowFourKeepsItsLastColumns) {
  console.clear_screen();
  console.locate(4, 1);
  console.print_text(letters(80));
  console.locate(4, 2);
  // 73 blanks from column 2 cover columns 2 to 74. Column 1 and columns 75 to 80 keep their
  // letters, because a line end does not erase the rest of its row.
  console.print_line(std::string(73, ' '));
  EXPECT_EQ(row_of(console, 4), "a" + std::string(73, ' ') + letters(80).substr(74));
  expect_cursor(5, 1);
}

TEST_F(ScreenLayout, SeventyNineCharacterLineFillsRowFour) {
  console.clear_screen();
  console.locate(4, 2);
  // 2 + 79 - 1 = 80, the longest line that stays on row 4 when it starts in column 2.
  console.print_line(letters(79));
  EXPECT_EQ(row_of(console, 4), " " + letters(79));
  EXPECT_EQ(row_of(console, 5), std::string(80, ' '));
  expect_cursor(5, 1);
}

// From column 2, 80 characters would end in column 81, so the line moves to row 5 and then wraps
// from column 1. Row 4 stays blank because it was blanked before and the moved line leaves nothing
// on it.
TEST_F(ScreenLayout, EightyCharacterLineStartsOnRowFive) {
  for (std::size_t length : {80u, 81u, 200u}) {
    SCOPED_TRACE(length);
    Console c(80, 25, false);
    c.clear_screen();
    c.locate(4, 2);
    c.print_line(std::string(73, ' '));
    c.locate(4, 2);
    const std::string line = letters(length);
    c.print_line(line);
    EXPECT_EQ(row_of(c, 4), std::string(80, ' '));
    std::string shown;
    // Rounds up to whole rows: 80 gives 1, 81 gives 2 and 200 gives 3. An exact 80 must not use a
    // second row.
    const auto rows = static_cast<unsigned>((length + 79) / 80);
    for (unsigned r = 5; r < 5 + rows; ++r) {
      shown += row_of(c, r);
    }
    EXPECT_EQ(shown, line + std::string(std::size_t{rows} * 80 - length, ' '));
    EXPECT_EQ(cursor_of(c), (Cursor{5 + rows, 1}));
  }
}

TEST_F(ScreenLayout, LongLineFillingTheScrollingAreaScrollsOnce) {
  show_title();
  console.locate(25, 1);
  console.print_text("bottom row");
  console.locate(5, 1);
  // 1600 characters are 20 full rows, exactly rows 5 to 24. Filling the last cell does not scroll
  // yet; only the line end of print_line does, so the title moves from row 3 to row 2 and the text
  // to rows 4 to 23.
  const std::string line = letters(1600);
  console.print_line(line);
  EXPECT_EQ(cells_of(console, 2, 1, 68), title);
  for (unsigned r = 4; r <= 23; ++r) {
    EXPECT_EQ(row_of(console, r), line.substr(std::size_t{r - 4} * 80, 80)) << "row " << r;
  }
  EXPECT_EQ(row_of(console, 24), std::string(80, ' '));
  EXPECT_EQ(cells_of(console, 25, 1, 10), "bottom row");
  expect_cursor(24, 1);
}

// The bottom row lies outside the scrolling area. A line end there scrolls the 24 rows above it,
// keeps the text just written and puts the cursor on row 24, not back on row 25.
TEST_F(ScreenLayout, LineEndFromTheBottomRowScrollsAndKeepsIt) {
  show_title();
  console.locate(25, 1);
  console.print_line("short");
  EXPECT_EQ(cells_of(console, 25, 1, 5), "short");
  EXPECT_EQ(cells_of(console, 2, 1, 68), title);
  EXPECT_EQ(row_of(console, 3), std::string(80, ' '));
  expect_cursor(24, 1);
}

TEST_F(ScreenLayout, MissingInputMessageAndName) {
  const std::string message = "ERROR! : Could not find TBBS dayfile specified as :";
  ASSERT_EQ(message.size(), 51u);
  // The message on row 2, then a name of length characters.
  const auto show = [&message](Console& c, std::size_t length) {
    c.clear_screen();
    c.print_line("");
    c.print_text(message);
    c.print_line(std::string(length, 'N'));
  };
  {
    Console c(80, 25, false);
    // The message leaves the cursor in column 52, and 52 + 29 - 1 = 80 fits. One more character,
    // as in the next block, sends the whole name to row 3 without splitting it.
    show(c, 29);
    EXPECT_EQ(row_of(c, 2), message + std::string(29, 'N'));
    EXPECT_EQ(c.cursor_row(), 3u);
  }
  {
    Console c(80, 25, false);
    show(c, 30);
    EXPECT_EQ(row_of(c, 2), message + std::string(29, ' '));
    EXPECT_EQ(row_of(c, 3), std::string(30, 'N') + std::string(50, ' '));
    EXPECT_EQ(cursor_of(c), (Cursor{4, 1}));
  }
}

TEST_F(ScreenLayout, EmptyLineOnlyMovesTheCursor) {
  console.clear_screen();
  console.locate(7, 30);
  console.print_line("");
  for (unsigned r = 1; r <= 25; ++r) {
    EXPECT_EQ(row_of(console, r), std::string(80, ' '));
  }
  expect_cursor(8, 1);
}

// After the last cell is written the cursor stays on the row in column 81, and the wrap waits for
// the next text. An empty text there gives 81 + 0 - 1 = 80, which fits.
TEST_F(ScreenLayout, FullRowLeavesTheCursorPastTheLastColumn) {
  console.clear_screen();
  console.locate(6, 71);
  console.print_text("0123456789");
  expect_cursor(6, 81);
  console.print_text("");  // an empty text never causes a line end
  expect_cursor(6, 81);
  console.print_text("x");  // does not fit: a line end first
  EXPECT_EQ(cells_of(console, 7, 1, 1), "x");
  expect_cursor(7, 2);
  console.locate(8, 71);
  console.print_text("0123456789");
  console.print_line("");  // one row down, not two
  expect_cursor(9, 1);
}

// A line end before a text in column 1 would only waste a row, so the fit rule is skipped there:
// 80 letters fill row 10 and the other 5 go to row 11.
TEST_F(ScreenLayout, TextStartingInColumnOneWrapsInsteadOfMoving) {
  console.clear_screen();
  console.locate(10, 1);
  console.print_text(letters(85));
  EXPECT_EQ(row_of(console, 10), letters(80));
  EXPECT_EQ(cells_of(console, 11, 1, 5), letters(85).substr(80));
  expect_cursor(11, 6);
}

TEST_F(ScreenLayout, FitRuleAtTheEdgeOfTheRow) {
  console.clear_screen();
  console.locate(5, 78);
  console.print_text("abc");  // 78 + 3 - 1 = 80: fits
  EXPECT_EQ(cells_of(console, 5, 78, 80), "abc");
  expect_cursor(5, 81);
  console.locate(6, 78);
  console.print_text("abcd");  // does not fit
  EXPECT_EQ(cells_of(console, 6, 78, 80), "   ");
  EXPECT_EQ(cells_of(console, 7, 1, 4), "abcd");
}

// The fit rule counts bytes, not the cells they fill. The bells leave the cursor where it is, yet
// they can still push a text to the next row: 79 + 3 - 1 = 81.
TEST_F(ScreenLayout, ControlBytesCountInTheFitRule) {
  console.clear_screen();
  console.locate(5, 79);
  console.print_text("\x07\x07");  // two bytes that place nothing: 79 + 2 - 1 = 80 fits
  expect_cursor(5, 79);
  console.print_text("a\x07\x07");  // three bytes do not fit
  expect_cursor(6, 2);
}

TEST_F(ScreenLayout, ClearBlanksEveryRowAndHomesTheCursor) {
  console.locate(25, 1);
  console.print_text("keep?");
  console.locate(12, 40);
  console.print_text("x");
  console.clear_screen();
  for (unsigned r = 1; r <= 25; ++r) {
    EXPECT_EQ(row_of(console, r), std::string(80, ' '));
  }
  expect_cursor(1, 1);
}

TEST(ConsoleLocate, OutsideTheScreenIsErrorFiveAndLeavesTheCursor) {
  struct Position {
    int row;
    int column;
  };
  // Each entry breaks a limit in one direction: zero, one past the end, negative, or the ends of
  // the 16-bit range. The last one has a valid column, so the row alone must be enough to refuse
  // it.
  const Position bad[] = {{0, 1},  {26, 1}, {1, 0},      {1, 81},
                          {-1, 1}, {1, -1}, {-32768, 1}, {32767, 80}};
  // Stream mode does not use the position for its output, but it must refuse the same values, so
  // both modes run the same list.
  for (bool stream : {false, true}) {
    Console console(80, 25, stream);
    console.locate(9, 9);
    for (const Position& p : bad) {
      EXPECT_EQ(fatal_number([&] { console.locate(p.row, p.column); }), err::kIllegalFunctionCall)
          << p.row << "," << p.column << " stream " << stream;
      EXPECT_EQ(cursor_of(console), (Cursor{9, 9}));
    }
    EXPECT_EQ(fatal_number([&] { console.locate(25, 80); }), 0);
    EXPECT_EQ(fatal_number([&] { console.locate(1, 1); }), 0);
    EXPECT_TRUE(console.stream_bytes().empty());
  }
}

TEST(ConsoleLocate, FollowsTheScreenSize) {
  Console narrow(40, 25, false);
  EXPECT_EQ(fatal_number([&] { narrow.locate(3, 70); }), err::kIllegalFunctionCall);
  EXPECT_EQ(fatal_number([&] { narrow.locate(3, 41); }), err::kIllegalFunctionCall);
  EXPECT_EQ(fatal_number([&] { narrow.locate(25, 40); }), 0);

  Console tall(80, 50, false);
  EXPECT_EQ(fatal_number([&] { tall.locate(50, 80); }), 0);
  EXPECT_EQ(fatal_number([&] { tall.locate(51, 1); }), err::kIllegalFunctionCall);
}

TEST(ConsoleSizes, FortyColumnsWrapAndFit) {
  Console console(40, 25, false);
  console.clear_screen();
  console.locate(4, 2);
  console.print_line(letters(39));
  EXPECT_EQ(row_of(console, 4), " " + letters(39));
  EXPECT_EQ(console.cursor_row(), 5u);
  console.locate(4, 2);
  console.print_line(letters(40));  // does not fit from column 2
  EXPECT_EQ(row_of(console, 5), letters(40));
  EXPECT_EQ(console.cursor_row(), 6u);
  console.locate(3, 30);
  // At 40 columns the same rule gives 30 + 12 - 1 = 41, so the count moves to row 4. Just its 12
  // cells are compared, because the rest of that row still holds earlier letters.
  console.print_count(1234567890);  // 12 characters: 30 + 11 > 40
  EXPECT_EQ(cells_of(console, 4, 1, 12), " 1234567890 ");
}

// The scrolling area ends one row above the bottom for every height. At 43 rows, the line end on
// row 42 moves the text to row 41, blanks row 42 and leaves row 43 as it was.
TEST(ConsoleSizes, TallScreensScrollAboveTheirBottomRow) {
  for (unsigned height : {43u, 50u}) {
    SCOPED_TRACE(height);
    Console console(80, height, false);
    console.clear_screen();
    console.print_line("first");
    const int bottom = static_cast<int>(height);
    console.locate(bottom, 1);
    console.print_text("bottom");
    console.locate(bottom - 1, 1);
    console.print_line("last of the area");
    EXPECT_EQ(row_of(console, 1), std::string(80, ' '));  // "first" scrolled away
    EXPECT_EQ(cells_of(console, height - 2, 1, 16), "last of the area");
    EXPECT_EQ(row_of(console, height - 1), std::string(80, ' '));
    EXPECT_EQ(cells_of(console, height, 1, 6), "bottom");
    EXPECT_EQ(console.cursor_row(), height - 1);
  }
}

TEST(ConsoleSizes, FewerThanTwoRowsAreRejected) {
  // One row is kept out of scrolling, so at least one more is needed for the area above it.
  // EXPECT_DEATH runs the constructor in a child process and matches the message it leaves on
  // stderr.
  EXPECT_DEATH(Console(80, 1, false), "console needs at least 2 rows");
  EXPECT_DEATH(Console(0, 25, false), "screen size must be at least 1 x 1");
}

TEST(ConsoleRaw, TextIsPlacedWithoutFitRuleOrControlBytes) {
  Console console(80, 25, false);
  console.clear_screen();
  console.locate(5, 75);
  console.raw_line_end();
  EXPECT_EQ(cursor_of(console), (Cursor{6, 1}));
  console.locate(6, 75);
  // The 11 bytes fill columns 75 to 80 and then columns 1 to 5 of row 7; bell, carriage return and
  // escape take a cell like any letter. The literal is split because "\x1bc" would be read as one
  // longer hex escape.
  console.raw_text(
      "ab\x07\x0d\x1b"
      "cdefgh");  // no line end first; wraps after column 80
  EXPECT_EQ(cells_of(console, 6, 75, 80),
            "ab\x07\x0d\x1b"
            "c");
  EXPECT_EQ(cells_of(console, 7, 1, 5), "defgh");
  EXPECT_FALSE(console.bell_pending());
  EXPECT_EQ(cursor_of(console), (Cursor{7, 6}));
}

TEST(ConsoleRaw, ReportAfterTheTitleLandsOnRowFive) {
  // The fatal report: line end, report line, line end, then the key prompt.
  Console console(80, 25, false);
  console.clear_screen();
  console.print_line("");
  console.print_line("");
  console.print_line("title");
  // The title has already moved the cursor to row 4, so this line end leaves that row blank. The
  // two line ends after the report do the same to row 6.
  console.raw_line_end();
  console.raw_text("File already open in line 0 of module TARNWICK at address 0001:0006");
  console.raw_line_end();
  console.raw_line_end();
  console.raw_text("Hit any key to return to system");
  console.raw_line_end();
  EXPECT_EQ(row_of(console, 4), std::string(80, ' '));
  EXPECT_EQ(cells_of(console, 5, 1, 19), "File already open i");
  EXPECT_EQ(row_of(console, 6), std::string(80, ' '));
  EXPECT_EQ(cells_of(console, 7, 1, 31), "Hit any key to return to system");
  EXPECT_EQ(cursor_of(console), (Cursor{8, 1}));
}

}  // namespace
}  // namespace tarnwick
