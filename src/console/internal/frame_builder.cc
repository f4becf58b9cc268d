#include "internal/frame_builder.h"

#include <algorithm>
#include <cstring>

#include "internal/control_sequences.h"
#include "internal/glyphs.h"

namespace tarnwick {

FrameBuilder::FrameBuilder(unsigned width, unsigned height, bool utf8)
    : width_(width),
      height_(height),
      utf8_(utf8),
      visible_columns_(std::min(width, layout::kColumns)),
      visible_rows_(std::min(height, layout::kRows)),
      shown_(static_cast<std::size_t>(width) * height, Screen::kBlank) {
  // A full frame of 3-byte glyphs and a placement per row fits without growing.
  out_.reserve(static_cast<std::size_t>(width) * height * 3 + std::size_t{height} * 16 + 64);
}

void FrameBuilder::set_terminal_size(unsigned columns, unsigned rows) {
  // One unknown side discards the other as well: 0 columns by 50 rows becomes 80 x 25.
  if (columns == 0 || rows == 0) {
    columns = layout::kColumns;
    rows = layout::kRows;
  }
  // The size is set before every frame, so an unchanged one must leave full_ alone or no frame
  // would be partial.
  if (columns == terminal_columns_ && rows == terminal_rows_) {
    return;
  }
  terminal_columns_ = columns;
  terminal_rows_ = rows;
  visible_columns_ = std::min(width_, columns);
  visible_rows_ = std::min(height_, rows);
  full_ = true;
}

std::string_view FrameBuilder::build_next_frame(const Screen& screen, bool bell) {
  out_.clear();
  build(screen, bell);
  return out_;
}

std::string_view FrameBuilder::build_final_frame(const Screen& screen, bool bell, unsigned row,
                                                 unsigned column) {
  out_.clear();
  build(screen, bell);
  clamp_cursor(row, column);
  char restore[control::kLongestRestore];
  out_.append(restore, control::put_restore(restore, row, column));
  return out_;
}

void FrameBuilder::clamp_cursor(unsigned& row, unsigned& column) const {
  // std::clamp needs an upper bound of at least 1, so the screen must have a row and a column.
  row = std::clamp(row, 1u, visible_rows_);
  column = std::clamp(column, 1u, visible_columns_);
}

void FrameBuilder::build(const Screen& screen, bool bell) {
  if (full_) {
    build_full(screen);
    full_ = false;
  } else {
    build_changes(screen);
  }
  if (bell) {
    out_.push_back(control::kBell);
  }
}

void FrameBuilder::build_full(const Screen& screen) {
  out_.append(control::kHideCursor);
  out_.append(control::kResetAttributes);
  out_.append(control::kEraseAll);
  out_.append(control::kGreyOnBlack);
  for (unsigned r = 1; r <= visible_rows_; ++r) {
    const unsigned char* cells = screen.row(r);
    put_cursor(r, 1);
    put_glyphs(cells, visible_columns_);
    std::memcpy(&shown_[static_cast<std::size_t>(r - 1) * width_], cells, visible_columns_);
  }
}

void FrameBuilder::build_changes(const Screen& screen) {
  for (unsigned r = 1; r <= visible_rows_; ++r) {
    const unsigned char* cells = screen.row(r);
    unsigned char* shown = &shown_[static_cast<std::size_t>(r - 1) * width_];
    if (std::memcmp(cells, shown, visible_columns_) == 0) {
      continue;
    }
    unsigned c = 0;
    while (c < visible_columns_) {
      if (cells[c] == shown[c]) {
        ++c;
        continue;
      }
      const unsigned start = c;
      // Changes at indexes 4, 5 and 9 give two runs, placed at columns 5 and 10, because the
      // cursor counts from 1.
      while (c < visible_columns_ && cells[c] != shown[c]) {
        ++c;
      }
      put_cursor(r, start + 1);
      put_glyphs(cells + start, c - start);
      std::memcpy(shown + start, cells + start, c - start);
    }
  }
}

void FrameBuilder::put_cursor(unsigned row, unsigned column) {
  char placement[control::kLongestPlacement];
  out_.append(placement, control::put_cursor_placement(placement, row, column));
}

void FrameBuilder::put_glyphs(const unsigned char* cells, unsigned count) {
  if (utf8_) {
    for (unsigned i = 0; i < count; ++i) {
      out_.append(cp437_utf8(cells[i]));
    }
  } else {
    for (unsigned i = 0; i < count; ++i) {
      out_.push_back(ascii_glyph(cells[i]));
    }
  }
}

}  // namespace tarnwick
