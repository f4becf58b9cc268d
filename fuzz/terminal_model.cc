/*
 * Plays the display's output into a grid of code points and aborts on bytes outside the accepted
 * set. play() passes each position to control_sequence() or character(), which return the index
 * just past what they consumed. Cursor and cells persist between calls, so a frame starts where
 * the previous one left the cursor. Drawing and erasing raise row flags that stay up until
 * forget_touches().
 */
#include "fuzz/terminal_model.h"

#include "fuzz/fuzz_check.h"

namespace tarnwick::fuzz {

TerminalModel::TerminalModel(unsigned columns, unsigned rows, bool utf8)
    : columns_(columns), rows_(rows), utf8_(utf8) {
  lose_content();
}

// The cursor's place and visibility are kept; the cells become unknown.
void TerminalModel::resize(unsigned columns, unsigned rows) {
  columns_ = columns;
  rows_ = rows;
  lose_content();
}

// Every row is unknown now, so every row counts as touched.
void TerminalModel::lose_content() {
  cells_.assign(std::size_t{columns_} * rows_, kUnknown);
  touched_.assign(rows_, 1);
}

void TerminalModel::forget_touches() { touched_.assign(rows_, 0); }

int TerminalModel::play(std::string_view bytes, unsigned visible_columns, unsigned visible_rows) {
  int bells = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) {
      i = control_sequence(bytes, i);
      continue;
    }
    if (byte == 0x07) {
      ++bells;
      ++i;
      continue;
    }
    char32_t code_point = 0;
    i = character(bytes, i, code_point);
    // A well-formed sequence can still be a control: C2 85 decodes to 0x85 and is rejected here.
    FUZZ_CHECK(code_point >= 0x20 && !(code_point >= 0x7F && code_point <= 0x9F));
    FUZZ_CHECK(row_ >= 1 && row_ <= visible_rows);
    FUZZ_CHECK(column_ >= 1 && column_ <= visible_columns);
    cells_[std::size_t{row_ - 1} * columns_ + (column_ - 1)] = code_point;
    touched_[row_ - 1] = 1;
    // There is no wrapping: after column 80 of 80 the cursor stands at 81, and another character
    // fails the column check unless a placement comes first.
    ++column_;
  }
  return bells;
}

namespace {

unsigned number(std::string_view digits) {
  // Five digits keep the value at 99999 or less, so the sum cannot overflow; an omitted number is
  // refused, not defaulted.
  FUZZ_CHECK(!digits.empty() && digits.size() <= 5);
  unsigned value = 0;
  for (const char d : digits) {
    FUZZ_CHECK(d >= '0' && d <= '9');
    value = value * 10 + static_cast<unsigned>(d - '0');
  }
  return value;
}

}  // namespace

// ESC [ parameters final: only the sequences the display uses.
std::size_t TerminalModel::control_sequence(std::string_view bytes, std::size_t i) {
  FUZZ_CHECK(i + 1 < bytes.size() && bytes[i + 1] == '[');
  std::size_t end = i + 2;
  while (end < bytes.size() &&
         (bytes[end] == ';' || bytes[end] == '?' || (bytes[end] >= '0' && bytes[end] <= '9'))) {
    ++end;
  }
  // A sequence has to end within the frame it starts in, since no partial state is carried over.
  FUZZ_CHECK(end < bytes.size());
  const std::string_view parameters = bytes.substr(i + 2, end - i - 2);
  const char final = bytes[end];
  if (final == 'H') {
    const std::size_t semicolon = parameters.find(';');
    FUZZ_CHECK(semicolon != std::string_view::npos);
    row_ = number(parameters.substr(0, semicolon));
    // A second semicolon would fall into this part, where number() rejects it.
    column_ = number(parameters.substr(semicolon + 1));
    FUZZ_CHECK(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_);
  } else if (final == 'J') {
    FUZZ_CHECK(parameters == "2");
    // Erasing makes the cells known blanks and leaves the cursor where it was.
    cells_.assign(std::size_t{columns_} * rows_, U' ');
    touched_.assign(rows_, 1);
  } else if (final == 'm') {
    FUZZ_CHECK(parameters == "0" || parameters == "37;40");
  } else if (final == 'l' || final == 'h') {
    FUZZ_CHECK(parameters == "?25");
    cursor_shown_ = final == 'h';
  } else {
    FUZZ_CHECK(!"an unexpected control sequence");
  }
  return end + 1;
}

// One character: a byte of 0x20..0x7E, or in UTF-8 a well-formed sequence.
std::size_t TerminalModel::character(std::string_view bytes, std::size_t i,
                                     char32_t& code_point) const {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (!utf8_ || lead < 0x80) {
    FUZZ_CHECK(lead >= 0x20 && lead <= 0x7E);
    code_point = lead;
    return i + 1;
  }
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
  } else {
    FUZZ_CHECK(!"a byte that starts no UTF-8 character");
  }
  FUZZ_CHECK(i + length <= bytes.size());
  // Each continuation byte adds six bits: E2 96 88 goes from 0x02 to 0x96 to 0x2588.
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[i + k]);
    FUZZ_CHECK((next & 0xC0u) == 0x80u);
    code_point = code_point << 6 | (next & 0x3Fu);
  }
  // E0 80 AF would give 0x2F, which one byte can hold, so it fails here.
  FUZZ_CHECK(length == 2 ? code_point >= 0x80 : code_point >= 0x800);  // shortest form
  return i + length;
}

}  // namespace tarnwick::fuzz
