// Where the program's texts stand on its 80 x 25 screen: the title, the
// progress display (the count and the current event line) and the closing
// messages. The console owns the screen; the filter and the main sequence
// place their texts by these positions. Rows and columns count from 1.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick::layout {

// The program's screen (the terminal's size too, when it cannot be told).
inline constexpr unsigned kColumns = 80;
inline constexpr unsigned kRows = 25;

// The title: row 3 from column 1 (after a clear and two empty lines), at
// most kTitleMaxLength characters, so that it ends before the count.
inline constexpr int kTitleRow = 3;
inline constexpr std::size_t kTitleMaxLength = 68;

// The count of event lines read, on the title's row.
inline constexpr int kCountRow = kTitleRow;
inline constexpr int kCountColumn = 70;

// The current event line, on the row below; 73 blanks wipe that row
// (columns 2 to 74) before each line. The closing messages take the same
// place, each after the same blanks.
inline constexpr int kLineRow = 4;
inline constexpr int kLineColumn = 2;
// The blanks' text is one array of the whole program (an inline variable
// has one address), so that the console can know them by their address.
inline constexpr char kLineBlanksText[] =
    "                                                                         ";
inline constexpr std::string_view kLineBlanks{kLineBlanksText, sizeof kLineBlanksText - 1};
inline constexpr int kClosingRow = kLineRow;
inline constexpr int kClosingColumn = kLineColumn;

static_assert(kTitleMaxLength < static_cast<std::size_t>(kCountColumn) - 1,
              "the title ends before the count's column");
// A count up to 999,999,999 (sign, nine digits, blank) ends in the last column.
static_assert(kCountColumn + 11 - 1 == kColumns,
              "the count's longest text ends in the last column");
static_assert(kLineRow == kCountRow + 1, "the line stands below the count");
static_assert(kLineBlanks.size() == 73 && kLineColumn + kLineBlanks.size() - 1 == 74,
              "the blanks cover columns 2 to 74");
static_assert(kLineColumn + kLineBlanks.size() - 1 <= kColumns, "the blanks fit in the row");

}  // namespace tarnwick::layout
