/*
 * Compares a terminal's cells with the glyphs of the screen's bytes, row by row. take() runs
 * before a frame and raises row flags against its stored copy; check() runs after the frame is
 * played, then clears those flags and the terminal's touches.
 */
#include "fuzz/shown_screen.h"

#include <cstddef>
#include <cstring>

#include "fuzz/cp437_model.h"
#include "fuzz/fuzz_check.h"

namespace tarnwick::fuzz {

ShownScreen::ShownScreen(unsigned width, unsigned height, bool utf8)
    : width_(width),
      height_(height),
      glyphs_(model_glyphs(utf8)),
      drawn_(std::size_t{width} * height, Screen::kBlank),
      changed_(height, 1) {}

bool ShownScreen::take(const Screen& screen) {
  FUZZ_CHECK(screen.width() == width_ && screen.height() == height_);
  bool any = false;
  for (unsigned r = 1; r <= height_; ++r) {
    unsigned char* drawn = &drawn_[std::size_t{r - 1} * width_];
    if (std::memcmp(drawn, screen.row(r), width_) != 0) {
      std::memcpy(drawn, screen.row(r), width_);
      changed_[r - 1] = 1;
    }
    // A flag left up by an earlier take() with no check() since still counts, even when this
    // comparison finds the row equal.
    any = any || changed_[r - 1] != 0;
  }
  return any;
}

void ShownScreen::check(const Screen& screen, TerminalModel& terminal, unsigned visible_columns,
                        unsigned visible_rows, bool whole) {
  for (unsigned r = 1; r <= terminal.rows(); ++r) {
    // The terminal may have more rows than the screen, so the bound keeps changed_ from being read
    // past its end.
    const bool changed = r <= height_ && changed_[r - 1] != 0;
    if (whole || changed || terminal.touched(r)) {
      check_row(screen, terminal, r, visible_columns, visible_rows);
    }
  }
  changed_.assign(height_, 0);
  terminal.forget_touches();
}

void ShownScreen::check_row(const Screen& screen, const TerminalModel& terminal, unsigned row,
                            unsigned visible_columns, unsigned visible_rows) const {
  const char32_t* shown = terminal.row_cells(row);
  unsigned c = 0;
  if (row <= visible_rows) {
    const unsigned char* cells = screen.row(row);
    for (; c < visible_columns; ++c) FUZZ_CHECK(shown[c] == glyphs_[cells[c]]);
  }
  // Column c carries on from the loop above: with 80 of 100 columns visible, cells 80 to 99 must
  // be blank, and below visible_rows the whole row.
  for (; c < terminal.columns(); ++c) FUZZ_CHECK(shown[c] == U' ');
}

}  // namespace tarnwick::fuzz
