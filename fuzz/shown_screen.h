// What the terminal must show of a Screen after a frame: in every cell of
// the screen's visible part, the code page 437 glyph of its byte (from the
// models' own table); blanks in the rest of a larger terminal, which the
// last full frame erased.
//
// It keeps the screen as of the last frame, compared row by row in place, so
// that a check looks only at the rows that can differ from the last one: the
// rows the frame wrote or erased, and the rows of the screen that changed.
#pragma once

#include <array>
#include <vector>

#include "console/screen.h"
#include "fuzz/terminal_model.h"

namespace tarnwick::fuzz {

class ShownScreen {
 public:
  ShownScreen(unsigned width, unsigned height, bool utf8);

  // Takes the screen that the next frame draws: true when a cell changed
  // since the last frame (every cell counts as changed at the first).
  bool take(const Screen& screen);

  // After the frame: every row of the terminal that the frame touched, or
  // that holds a row of the screen changed since the last frame, shows what
  // it must; every row when whole is set. The terminal's touches are then
  // forgotten.
  void check(const Screen& screen, TerminalModel& terminal, unsigned visible_columns,
             unsigned visible_rows, bool whole);

 private:
  void check_row(const Screen& screen, const TerminalModel& terminal, unsigned row,
                 unsigned visible_columns, unsigned visible_rows) const;

  unsigned width_;
  unsigned height_;
  std::array<char32_t, 256> glyphs_;
  std::vector<unsigned char> drawn_;    // the screen as of the last frame
  std::vector<unsigned char> changed_;  // a flag per row: changed since the last frame
};

}  // namespace tarnwick::fuzz
