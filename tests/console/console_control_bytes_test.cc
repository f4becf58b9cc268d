// The control bytes inside a text on the display.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console_test_support.h"

namespace tarnwick {
namespace {

using test::cells_of;
using test::Cursor;
using test::cursor_of;
using test::row_of;

struct MoveCase {
  const char* name;
  char byte;
  unsigned from_row;
  unsigned from_column;  // W + 1 reached by filling the row
  unsigned row;
  unsigned column;
};

// The text that brings the cursor to (row, column) on an 80 x 25 console and
// then gives it the byte. Column 81 (W + 1) is reached inside the text: a
// row filled from column 1, as the fit rule would put a line end before a
// text that starts there.
std::string text_at(Console& console, unsigned row, unsigned column, std::string_view tail) {
  if (column == 81) {
    console.locate(static_cast<int>(row), 1);
    return std::string(80, 'x') + std::string(tail);
  }
  console.locate(static_cast<int>(row), static_cast<int>(column));
  return std::string(tail);
}

TEST(ControlBytes, CursorMovesAndTheirLimits) {
  const MoveCase cases[] = {
      {"VT homes", '\x0b', 12, 40, 1, 1},
      {"VT from the bottom row", '\x0b', 25, 80, 1, 1},
      {"right", '\x1c', 5, 10, 5, 11},
      {"right to the last column", '\x1c', 5, 79, 5, 80},
      {"right from the last column wraps", '\x1c', 5, 80, 6, 1},
      {"right from past the last column wraps", '\x1c', 5, 81, 6, 1},
      {"right on row H-2 wraps", '\x1c', 23, 80, 24, 1},
      {"right on row H-1 stays", '\x1c', 24, 80, 24, 80},
      {"right past the last column on row H-1 stays", '\x1c', 24, 81, 24, 81},
      {"right on row H stays", '\x1c', 25, 80, 25, 80},
      {"right in row H moves within", '\x1c', 25, 3, 25, 4},
      {"left", '\x1d', 5, 10, 5, 9},
      {"left from past the last column", '\x1d', 5, 81, 5, 80},
      {"left from column 1 goes up", '\x1d', 5, 1, 4, 80},
      {"left from column 1 on row H-1 goes up", '\x1d', 24, 1, 23, 80},
      {"left from column 1 on row 1 stays", '\x1d', 1, 1, 1, 1},
      {"left from column 1 on row H stays", '\x1d', 25, 1, 25, 1},
      {"up", '\x1e', 5, 10, 4, 10},
      {"up from row 1 stays", '\x1e', 1, 10, 1, 10},
      {"up from row H stays", '\x1e', 25, 10, 25, 10},
      {"up from row H-1", '\x1e', 24, 10, 23, 10},
      {"down", '\x1f', 5, 10, 6, 10},
      {"down to row H-1", '\x1f', 23, 10, 24, 10},
      {"down from row H-1 stays", '\x1f', 24, 10, 24, 10},
      {"down from row H stays", '\x1f', 25, 10, 25, 10},
      {"down keeps column W+1", '\x1f', 5, 81, 6, 81},
  };
  for (const MoveCase& c : cases) {
    const char byte[1] = {c.byte};
    Console console(80, 25, false);
    console.clear_screen();
    console.print_text(text_at(console, c.from_row, c.from_column, std::string_view(byte, 1)));
    EXPECT_EQ(cursor_of(console), (Cursor{c.row, c.column})) << c.name;

    // The byte itself changes no cell.
    Console without(80, 25, false);
    without.clear_screen();
    without.print_text(text_at(without, c.from_row, c.from_column, ""));
    for (unsigned r = 1; r <= 25; ++r) {
      EXPECT_EQ(console.screen().row_text(r), without.screen().row_text(r))
          << c.name << " row " << r;
    }
  }
}

TEST(ControlBytes, CarriageReturnAndLineFeedAreLineEnds) {
  for (char byte : {'\r', '\n'}) {
    Console console(80, 25, false);
    console.clear_screen();
    console.print_text(std::string("ab") + byte + "cd");
    EXPECT_EQ(cells_of(console, 1, 1, 3), "ab ");
    EXPECT_EQ(cells_of(console, 2, 1, 3), "cd ");
    EXPECT_EQ(cursor_of(console), (Cursor{2, 3}));
    // On the last row of the scrolling area, and from the bottom row, they scroll.
    console.locate(25, 5);
    console.print_text(std::string("z") + byte);
    EXPECT_EQ(cells_of(console, 1, 1, 2), "cd");
    EXPECT_EQ(cells_of(console, 25, 5, 5), "z");
    EXPECT_EQ(cursor_of(console), (Cursor{24, 1}));
  }
}

TEST(ControlBytes, CrLfIsTwoLineEnds) {
  Console console(80, 25, false);
  console.clear_screen();
  console.print_text("a\r\nb");
  EXPECT_EQ(cells_of(console, 3, 1, 1), "b");
}

TEST(ControlBytes, TabPlacesBlanksToTheNextStop) {
  struct TabCase {
    unsigned width;
    unsigned from_column;  // W + 1 allowed
    unsigned row;
    unsigned column;
  };
  const TabCase cases[] = {
      {80, 1, 5, 9},  // at least one blank, even from a stop
      {80, 2, 5, 9},   {80, 8, 5, 9},   {80, 9, 5, 17},
      {80, 72, 5, 73}, {80, 73, 5, 81},  // the last stop is W + 1
      {80, 80, 5, 81}, {80, 81, 6, 9},   // past the row: wraps first, then to column 9
      {40, 34, 5, 41}, {44, 41, 5, 45},  // W + 1 is a stop on a width that is no multiple of 8
  };
  for (const TabCase& c : cases) {
    Console console(c.width, 25, false);
    console.clear_screen();
    console.locate(5, 1);
    console.raw_text(std::string(c.width, 'x'));
    console.locate(6, 1);
    console.raw_text(std::string(c.width, 'x'));
    unsigned start_row = 5;
    unsigned start_column = c.from_column;
    if (c.from_column == c.width + 1) {
      // Column W + 1 inside the text: the tab wraps as a character does.
      console.locate(5, 1);
      console.print_text(std::string(c.width, 'x') + "\t");
    } else {
      console.locate(5, static_cast<int>(c.from_column));
      console.print_text("\t");
    }
    EXPECT_EQ(cursor_of(console), (Cursor{c.row, c.column})) << c.width << "/" << c.from_column;
    // Blanks replace the cells from the start to the new cursor.
    if (c.row == start_row) {
      EXPECT_EQ(cells_of(console, 5, start_column, c.column - 1),
                std::string(c.column - start_column, ' '));
      if (start_column > 1) {
        EXPECT_EQ(cells_of(console, 5, 1, start_column - 1), std::string(start_column - 1, 'x'));
      }
    } else {
      EXPECT_EQ(cells_of(console, 6, 1, c.column - 1), std::string(c.column - 1, ' '));
      EXPECT_EQ(cells_of(console, 6, c.column, c.width), std::string(c.width + 1 - c.column, 'x'));
    }
  }
}

TEST(ControlBytes, BellPlacesNothing) {
  Console console(80, 25, false);
  console.clear_screen();
  console.print_text(
      "a\x07"
      "b");
  EXPECT_EQ(cells_of(console, 1, 1, 3), "ab ");
  EXPECT_EQ(console.cursor_column(), 3u);
  EXPECT_TRUE(console.bell_pending());
}

TEST(ControlBytes, FormFeedClearsTheWholeScreen) {
  Console console(80, 25, false);
  console.clear_screen();
  console.locate(25, 1);
  console.print_text("bottom");
  console.locate(10, 10);
  console.print_text(
      "before\x0c"
      "after");
  for (unsigned r = 2; r <= 25; ++r) {
    EXPECT_EQ(row_of(console, r), std::string(80, ' ')) << r;
  }
  EXPECT_EQ(cells_of(console, 1, 1, 6), "after ");
  EXPECT_EQ(console.cursor_column(), 6u);
}

TEST(ControlBytes, OtherLowBytesArePlacedAsCharacters) {
  std::string bytes;
  for (int b = 0x00; b < 0x20; ++b) {
    if (b == 0x07 || b == 0x09 || (b >= 0x0A && b <= 0x0D) || b >= 0x1C) {
      continue;
    }
    bytes.push_back(static_cast<char>(b));
  }
  bytes += "\x7f\x80\xb0\xdb\xff";
  Console console(80, 25, false);
  console.clear_screen();
  console.print_text(bytes);
  EXPECT_EQ(cells_of(console, 1, 1, static_cast<unsigned>(bytes.size())), bytes);
  EXPECT_EQ(console.cursor_column(), bytes.size() + 1);
}

TEST(ControlBytes, ControlInsideALongRunKeepsTheRestOfTheRun) {
  Console console(80, 25, false);
  console.clear_screen();
  console.locate(3, 1);
  console.print_text(std::string(100, 'a') + "\x1e" + std::string(10, 'b'));
  // 100 'a' end at row 4 column 21; up to row 3, then 10 'b' from column 21.
  EXPECT_EQ(row_of(console, 3), std::string(20, 'a') + std::string(10, 'b') + std::string(50, 'a'));
  EXPECT_EQ(cells_of(console, 4, 1, 21), std::string(20, 'a') + " ");
  EXPECT_EQ(cursor_of(console), (Cursor{3, 31}));
}

}  // namespace
}  // namespace tarnwick
