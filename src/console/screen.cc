/*
 * Keeps a grid of cells behind a table of row starts; clearing wipes the cells in whatever order
 * scrolling left the rows.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstring>

#include "base/contract.h"

namespace tarnwick {

Screen::Screen(unsigned width, unsigned height) : width_(width), height_(height) {
  TARNWICK_ASSERT(width >= 1 && height >= 1, "screen size must be at least 1 x 1");
  cells_.assign(static_cast<std::size_t>(width) * height, kBlank);
  row_start_.resize(height);
  for (unsigned r = 0; r < height; ++r) {
    row_start_[r] = static_cast<std::size_t>(r) * width;
  }
}

std::string_view Screen::row_text(unsigned row) const {
  return std::string_view(reinterpret_cast<const char*>(this->row(row)), width_);
}

void Screen::clear() { std::memset(cells_.data(), kBlank, cells_.size()); }

void Screen::blank_row(unsigned row) { std::memset(this->row(row), kBlank, width_); }

void Screen::scroll_up(unsigned first, unsigned last) {
  // With first 2 and last 4, the starts b, c, d become c, d, b: the lost row's cells return as row
  // 4, so they must be blanked.
  std::rotate(row_start_.begin() + (first - 1), row_start_.begin() + first,
              row_start_.begin() + last);
  blank_row(last);
}

}  // namespace tarnwick
