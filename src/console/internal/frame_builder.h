// The bytes that bring a terminal up to date with a Screen, with ECMA-48
// control sequences. Pure: it keeps what the terminal was last sent and
// builds the next frame into its own buffer; writing it is the caller's.
//
// The screen is drawn at the terminal's top-left. Cells that fall outside the
// terminal are never drawn, so the terminal neither wraps nor scrolls.
//   first frame: cursor hidden, attributes reset, whole terminal erased, then
//                light grey on black (SGR 37;40) and every visible cell;
//   later:       only the cells that changed, each run after a cursor placement;
//   a bell:      one BEL at the end of the frame, however many were rung;
//   the end:     a last frame, attributes reset, the cursor placed and shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/screen_layout.h"

namespace tarnwick {

class FrameBuilder {
 public:
  // For a screen of width x height; utf8: glyphs in UTF-8, else ASCII and '?'.
  FrameBuilder(unsigned width, unsigned height, bool utf8);

  // The terminal's size; 0 for a side means unknown (taken to be the
  // program's screen, 80 x 25, then). A change makes the next frame a full one.
  void set_terminal_size(unsigned columns, unsigned rows);

  // The terminal may not show what it was sent (a write failed): the next
  // frame is a full one.
  void invalidate() { full_ = true; }

  // The next frame; empty when nothing changed and no bell rang. The view is
  // valid until the next call.
  std::string_view build_next_frame(const Screen& screen, bool bell);

  // The last frame, then SGR 0, the cursor at (row, column) with the column
  // clamped to the screen and both clamped to the terminal, and cursor shown.
  std::string_view build_final_frame(const Screen& screen, bool bell, unsigned row,
                                     unsigned column);

  // A cursor position as the terminal can show it: the column clamped to the
  // screen, both clamped to the terminal.
  void clamp_cursor(unsigned& row, unsigned& column) const;

 private:
  void build(const Screen& screen, bool bell);
  void build_full(const Screen& screen);
  void build_changes(const Screen& screen);
  void put_cursor(unsigned row, unsigned column);
  void put_glyphs(const unsigned char* cells, unsigned count);

  unsigned width_;
  unsigned height_;
  bool utf8_;
  unsigned visible_columns_;
  unsigned visible_rows_;
  unsigned terminal_columns_ = layout::kColumns;
  unsigned terminal_rows_ = layout::kRows;
  bool full_ = true;
  std::vector<unsigned char> shown_;  // what the terminal shows, row by row
  std::string out_;
};

}  // namespace tarnwick
