/*
 * Checks the grid of cells by itself: it starts blank, refuses an empty size, and scrolls a range
 * of rows without touching those outside it. Rows and columns count from 1, and both ends of a
 * scroll range are included.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

TEST(Screen, StartsBlank) {
  Screen screen(40, 3);
  for (unsigned r = 1; r <= 3; ++r) {
    EXPECT_EQ(screen.row_text(r), std::string(40, ' '));
  }
}

TEST(Screen, RejectsAnEmptyGrid) {
  EXPECT_DEATH(Screen(0, 25), "screen size must be at least 1 x 1");
  EXPECT_DEATH(Screen(80, 0), "screen size must be at least 1 x 1");
}

// Scrolling moves row indices; many scrolls in a row must keep every row
// distinct, leave the rows outside the range alone and blank the last one.
TEST(Screen, RepeatedScrollsKeepRowsApart) {
  Screen screen(4, 5);
  for (unsigned r = 1; r <= 5; ++r) {
    const std::string text(4, static_cast<char>('A' + r - 1));
    screen.put(r, 1, text.data(), 4);
  }
  // Seven scrolls of a four-row range reuse each row at least once. Just two cells are written
  // each time, so the blanks in columns 3 and 4 show that the reused row was cleared.
  for (int i = 0; i < 7; ++i) {
    screen.scroll_up(1, 4);
    screen.put(4, 1, "x", 1);
    screen.put_byte(4, 2, static_cast<unsigned char>('0' + i));
  }
  EXPECT_EQ(screen.row_text(1), "x3  ");
  EXPECT_EQ(screen.row_text(2), "x4  ");
  EXPECT_EQ(screen.row_text(3), "x5  ");
  EXPECT_EQ(screen.row_text(4), "x6  ");
  EXPECT_EQ(screen.row_text(5), "EEEE");

  screen.clear();
  for (unsigned r = 1; r <= 5; ++r) {
    EXPECT_EQ(screen.row_text(r), "    ");
  }
}

TEST(Screen, ScrollOfAMiddleRange) {
  Screen screen(2, 4);
  screen.put(1, 1, "aa", 2);
  screen.put(2, 1, "bb", 2);
  screen.put(3, 1, "cc", 2);
  screen.put(4, 1, "dd", 2);
  // Row 2 is lost, row 3 takes its place, and row 3 becomes blank.
  screen.scroll_up(2, 3);
  EXPECT_EQ(screen.row_text(1), "aa");
  EXPECT_EQ(screen.row_text(2), "cc");
  EXPECT_EQ(screen.row_text(3), "  ");
  EXPECT_EQ(screen.row_text(4), "dd");
}

}  // namespace
}  // namespace tarnwick
