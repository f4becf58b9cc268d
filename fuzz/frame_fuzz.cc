// The frames drawn on a terminal, played on a small model of a terminal:
// after every frame the terminal shows, in every visible cell, the glyph of
// the screen's byte there. A frame holds only the control sequences the
// display uses (cursor placement, erase, SGR, cursor hide and show), one BEL
// at most and only when the bell rang, and glyphs that are printable
// characters: no byte of the screen reaches the terminal as a control byte.
// A frame with nothing changed and no bell is empty.
//
// Input: a set-up byte (bit 0: UTF-8 terminal; bit 1: the final frame
// rings the bell; the rest picks the screen size), then operations: op % 8 = 0 print_text, 1 print_line (a length
// byte, the text), 2 locate (two signed bytes; outside the screen it is
// refused and changes nothing), 3 clear_screen, 4 a frame (a byte: odd rings
// the bell), 5 a new terminal size (two bytes, columns % 140 and rows % 60,
// 0 meaning unknown), 6 the terminal loses what it showed, 7 a long
// print_text (a 16-bit length below 3,000, the text). At the end, the final
// frame with the cursor.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "console/console.h"
#include "console/screen.h"
#include "fuzz/byte_source.h"
#include "fuzz/fuzz_check.h"
#include "internal/frame_builder.h"
#include "internal/glyphs.h"

namespace {

using tarnwick::fuzz::ByteSource;

constexpr char32_t kUnknown = 0xFFFFFFFF;  // a cell whose content is not known

struct Size {
  unsigned width;
  unsigned height;
};
constexpr std::array<Size, 4> kScreens = {{{80, 25}, {80, 25}, {40, 43}, {100, 30}}};

// A terminal of columns x rows cells that understands what the display sends.
class Terminal {
 public:
  Terminal(unsigned columns, unsigned rows, bool utf8)
      : columns_(columns),
        rows_(rows),
        utf8_(utf8),
        cells_(std::size_t{columns} * rows, kUnknown) {}

  void resize(unsigned columns, unsigned rows) {
    columns_ = columns;
    rows_ = rows;
    lose_content();
  }
  void lose_content() { cells_.assign(std::size_t{columns_} * rows_, kUnknown); }

  char32_t cell(unsigned row, unsigned column) const {
    return cells_[(row - 1) * columns_ + (column - 1)];
  }
  unsigned row() const { return row_; }
  unsigned column() const { return column_; }
  bool cursor_shown() const { return cursor_shown_; }

  // Plays a frame; returns the number of BEL bytes in it. Text may only be
  // drawn within the screen's visible part.
  int play(std::string_view bytes, unsigned visible_columns, unsigned visible_rows) {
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
      FUZZ_CHECK(code_point >= 0x20 && !(code_point >= 0x7F && code_point <= 0x9F));
      FUZZ_CHECK(row_ >= 1 && row_ <= visible_rows);
      FUZZ_CHECK(column_ >= 1 && column_ <= visible_columns);
      cells_[(row_ - 1) * columns_ + (column_ - 1)] = code_point;
      ++column_;
    }
    return bells;
  }

 private:
  // ESC [ parameters final: only the sequences the display uses.
  std::size_t control_sequence(std::string_view bytes, std::size_t i) {
    FUZZ_CHECK(i + 1 < bytes.size() && bytes[i + 1] == '[');
    std::size_t end = i + 2;
    while (end < bytes.size() &&
           (bytes[end] == ';' || bytes[end] == '?' || (bytes[end] >= '0' && bytes[end] <= '9'))) {
      ++end;
    }
    FUZZ_CHECK(end < bytes.size());
    const std::string_view parameters = bytes.substr(i + 2, end - i - 2);
    const char final = bytes[end];
    if (final == 'H') {
      const std::size_t semicolon = parameters.find(';');
      FUZZ_CHECK(semicolon != std::string_view::npos);
      row_ = number(parameters.substr(0, semicolon));
      column_ = number(parameters.substr(semicolon + 1));
      FUZZ_CHECK(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_);
    } else if (final == 'J') {
      FUZZ_CHECK(parameters == "2");
      cells_.assign(std::size_t{columns_} * rows_, U' ');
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

  static unsigned number(std::string_view digits) {
    FUZZ_CHECK(!digits.empty() && digits.size() <= 5);
    unsigned value = 0;
    for (const char d : digits) {
      FUZZ_CHECK(d >= '0' && d <= '9');
      value = value * 10 + static_cast<unsigned>(d - '0');
    }
    return value;
  }

  // One character: a byte of 0x20..0x7E, or in UTF-8 a well-formed sequence.
  std::size_t character(std::string_view bytes, std::size_t i, char32_t& code_point) const {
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
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      FUZZ_CHECK((next & 0xC0u) == 0x80u);
      code_point = code_point << 6 | (next & 0x3Fu);
    }
    FUZZ_CHECK(length == 2 ? code_point >= 0x80 : code_point >= 0x800);  // shortest form
    return i + length;
  }

  unsigned columns_;
  unsigned rows_;
  bool utf8_;
  std::vector<char32_t> cells_;
  unsigned row_ = 1;
  unsigned column_ = 1;
  bool cursor_shown_ = true;
};

char32_t glyph(unsigned char byte, bool utf8) {
  if (!utf8) return static_cast<unsigned char>(tarnwick::ascii_glyph(byte));
  return tarnwick::cp437_code_point(byte);
}

struct Rig {
  Rig(tarnwick::Console& c, tarnwick::FrameBuilder& b, Terminal& t, Size s, bool u)
      : console(c), builder(b), terminal(t), screen(s), utf8(u) {}

  tarnwick::Console& console;
  tarnwick::FrameBuilder& builder;
  Terminal& terminal;
  Size screen;
  bool utf8;
  unsigned columns = 80;  // the terminal's size as the builder knows it
  unsigned rows = 25;
  bool must_redraw = true;           // the terminal's content is not known
  std::vector<unsigned char> drawn;  // the screen as of the last frame

  unsigned visible_columns() const { return std::min(screen.width, columns); }
  unsigned visible_rows() const { return std::min(screen.height, rows); }

  std::vector<unsigned char> snapshot() const {
    std::vector<unsigned char> cells;
    for (unsigned r = 1; r <= screen.height; ++r) {
      const std::string_view row = console.screen().row_text(r);
      cells.insert(cells.end(), row.begin(), row.end());
    }
    return cells;
  }

  // The screen's cells show their glyphs; the rest of a larger terminal was
  // erased by the last full frame and has stayed blank.
  void check_terminal() const {
    for (unsigned r = 1; r <= rows; ++r) {
      for (unsigned c = 1; c <= columns; ++c) {
        if (r <= visible_rows() && c <= visible_columns()) {
          FUZZ_CHECK(terminal.cell(r, c) == glyph(console.screen().cell(r, c), utf8));
        } else {
          FUZZ_CHECK(terminal.cell(r, c) == U' ');
        }
      }
    }
  }

  void frame(bool bell) {
    const std::vector<unsigned char> now = snapshot();
    const std::string_view bytes = builder.build_next_frame(console.screen(), bell);
    if (!bell && !must_redraw && now == drawn) FUZZ_CHECK(bytes.empty());
    const int bells = terminal.play(bytes, visible_columns(), visible_rows());
    FUZZ_CHECK(bells == (bell ? 1 : 0));
    if (bell) FUZZ_CHECK(bytes.back() == '\x07');
    FUZZ_CHECK(!terminal.cursor_shown());
    check_terminal();
    drawn = now;
    must_redraw = false;
  }

  void resize(unsigned new_columns, unsigned new_rows) {
    builder.set_terminal_size(new_columns, new_rows);
    if (new_columns == 0 || new_rows == 0) {
      new_columns = 80;
      new_rows = 25;
    }
    if (new_columns == columns && new_rows == rows) return;
    columns = new_columns;
    rows = new_rows;
    terminal.resize(columns, rows);
    must_redraw = true;
  }

  void lose_content() {
    builder.invalidate();
    terminal.lose_content();
    must_redraw = true;
  }

  void finish(bool bell) {
    unsigned row = console.cursor_row();
    unsigned column = console.cursor_column();
    const std::string_view bytes = builder.build_final_frame(console.screen(), bell, row, column);
    const int bells = terminal.play(bytes, visible_columns(), visible_rows());
    FUZZ_CHECK(bells == (bell ? 1 : 0));
    check_terminal();
    // The cursor stands where the console's cursor is, kept on the terminal,
    // after the attributes are reset; then it is shown.
    row = std::clamp(row, 1u, visible_rows());
    column = std::clamp(std::min(column, screen.width), 1u, visible_columns());
    const std::string tail =
        "\x1b[0m\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H\x1b[?25h";
    FUZZ_CHECK(bytes.size() >= tail.size() && bytes.substr(bytes.size() - tail.size()) == tail);
    FUZZ_CHECK(terminal.row() == row && terminal.column() == column);
    FUZZ_CHECK(terminal.cursor_shown());
  }
};

void run_operation(ByteSource& input, Rig& rig) {
  tarnwick::Console& console = rig.console;
  switch (input.byte() % 8) {
    case 0:
      console.print_text(input.bytes(input.byte()));
      break;
    case 1:
      console.print_line(input.bytes(input.byte()));
      break;
    case 2: {
      const int row = input.signed_byte();
      const int column = input.signed_byte();
      try {
        console.locate(row, column);
      } catch (const tarnwick::FatalError& e) {
        FUZZ_CHECK(e.number == tarnwick::err::kIllegalFunctionCall);
      }
      break;
    }
    case 3:
      console.clear_screen();
      break;
    case 4:
      rig.frame((input.byte() & 1) != 0);
      break;
    case 5: {
      const unsigned columns = input.byte() % 140u;
      const unsigned rows = input.byte() % 60u;
      rig.resize(columns, rows);
      break;
    }
    case 6:
      rig.lose_content();
      break;
    default:
      console.print_text(input.bytes(input.u16() % 3000));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteSource input(data, size);
  const std::uint8_t setup = input.byte();
  const bool utf8 = (setup & 1) != 0;
  const Size screen = kScreens[(setup >> 2) % kScreens.size()];
  tarnwick::Console console(screen.width, screen.height, false);
  tarnwick::FrameBuilder builder(screen.width, screen.height, utf8);
  Terminal terminal(80, 25, utf8);
  Rig rig{console, builder, terminal, screen, utf8};
  while (!input.empty()) run_operation(input, rig);
  rig.finish((setup & 2) != 0);
  return 0;
}
