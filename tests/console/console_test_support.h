// Small helpers for the console tests.
#pragma once

#include <ostream>
#include <string>

#include "console/console.h"

namespace tarnwick::test {

// Where a console's cursor is, so that one check holds both its row and
// its column.
struct Cursor {
  unsigned row;
  unsigned column;
  bool operator==(const Cursor&) const = default;
};

inline void PrintTo(const Cursor& cursor, std::ostream* os) {
  *os << "row " << cursor.row << ", column " << cursor.column;
}

inline Cursor cursor_of(const Console& console) {
  return {console.cursor_row(), console.cursor_column()};
}

inline std::string row_of(const Console& console, unsigned row) {
  return std::string(console.screen().row_text(row));
}

// Columns first..last (inclusive) of a row.
inline std::string cells_of(const Console& console, unsigned row, unsigned first, unsigned last) {
  return row_of(console, row).substr(first - 1, last - first + 1);
}

// A text of count bytes cycling through the letters, so that every position
// can be told apart.
inline std::string letters(std::size_t count) {
  std::string text(count, ' ');
  for (std::size_t i = 0; i < count; ++i) {
    text[i] = static_cast<char>('a' + i % 26);
  }
  return text;
}

}  // namespace tarnwick::test
