// A model of a terminal of columns x rows cells that understands what the
// display sends, and no more: cursor placement, erase, SGR 0 and 37;40,
// cursor hide and show, BEL, and printable characters (a byte of
// 0x20..0x7E, or on a UTF-8 terminal a well-formed UTF-8 sequence of no C0,
// DEL or C1 code point). Anything else in a frame is a broken property.
//
// It keeps which rows the frames played since forget_touches() wrote or
// erased, so that a check need only look at those.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarnwick::fuzz {

class TerminalModel {
 public:
  // A cell whose content is not known.
  static constexpr char32_t kUnknown = 0xFFFFFFFF;

  TerminalModel(unsigned columns, unsigned rows, bool utf8);

  // A new size: what the terminal showed is lost.
  void resize(unsigned columns, unsigned rows);
  void lose_content();

  unsigned columns() const { return columns_; }
  unsigned rows() const { return rows_; }
  // The columns() cells of a row, 1 <= row <= rows().
  const char32_t* row_cells(unsigned row) const { return &cells_[std::size_t{row - 1} * columns_]; }
  unsigned row() const { return row_; }
  unsigned column() const { return column_; }
  bool cursor_shown() const { return cursor_shown_; }

  bool touched(unsigned row) const { return touched_[row - 1] != 0; }
  void forget_touches();

  // Plays a frame; returns the number of BEL bytes in it. Text may only be
  // drawn within the screen's visible part, visible_columns x visible_rows.
  int play(std::string_view bytes, unsigned visible_columns, unsigned visible_rows);

 private:
  std::size_t control_sequence(std::string_view bytes, std::size_t i);
  std::size_t character(std::string_view bytes, std::size_t i, char32_t& code_point) const;

  unsigned columns_;
  unsigned rows_;
  bool utf8_;
  std::vector<char32_t> cells_;
  std::vector<unsigned char> touched_;  // a flag per row
  unsigned row_ = 1;
  unsigned column_ = 1;
  bool cursor_shown_ = true;
};

}  // namespace tarnwick::fuzz
