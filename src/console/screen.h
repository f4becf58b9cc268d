// The screen: a grid of width x height byte cells, blank = 0x20. It holds the
// characters only; every cell is shown light grey on black, so there is no
// attribute to keep. It knows nothing of terminals or of the cursor.
//
// Rows and columns count from 1. Rows are reached through a table of row
// starts, so scrolling a range of rows moves a few indices, not the cells.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/low_byte_scan.h"

namespace tarnwick {

class Screen {
 public:
  static constexpr unsigned char kBlank = 0x20;

  // width >= 1, height >= 1: a contract (TARNWICK_ASSERT).
  Screen(unsigned width, unsigned height);

  unsigned width() const { return width_; }
  unsigned height() const { return height_; }

  // The width bytes of a row, 1 <= row <= height.
  const unsigned char* row(unsigned row) const { return &cells_[row_start_[row - 1]]; }
  unsigned char* row(unsigned row) { return &cells_[row_start_[row - 1]]; }
  std::string_view row_text(unsigned row) const;

  unsigned char cell(unsigned row, unsigned column) const { return this->row(row)[column - 1]; }

  // Copies count bytes into row from column on; the caller keeps
  // column - 1 + count <= width.
  void put(unsigned row, unsigned column, const char* bytes, std::size_t count) {
    copy_text(reinterpret_cast<char*>(this->row(row)) + (column - 1), bytes, count);
  }
  void put_byte(unsigned row, unsigned column, unsigned char byte) {
    this->row(row)[column - 1] = byte;
  }

  void clear();
  void blank_row(unsigned row);

  // Rows first + 1 .. last move up by one; the old row first is lost and row
  // last becomes blank. 1 <= first <= last <= height.
  void scroll_up(unsigned first, unsigned last);

 private:
  unsigned width_;
  unsigned height_;
  std::vector<unsigned char> cells_;
  std::vector<std::size_t> row_start_;
};

}  // namespace tarnwick
