// Small helpers for the console tests.
#pragma once

#include <string>

#include "console/console.h"

namespace tarnwick::test {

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
