// The frames drawn on a terminal, played on a small model of a terminal:
// after every frame the terminal shows, in every visible cell, the glyph of
// the screen's byte there. A frame holds only the control sequences the
// display uses (cursor placement, erase, SGR, cursor hide and show), one BEL
// at most and only when the bell rang, and glyphs that are printable
// characters: no byte of the screen reaches the terminal as a control byte.
// A frame with nothing changed and no bell is empty.
//
// The models (terminal_model.h, shown_screen.h, cp437_model.h) sit in files
// of their own, which the libFuzzer build compiles without coverage hooks:
// they check, they do not steer the search.
//
// Input: a set-up byte (bit 0: UTF-8 terminal; bit 1: the final frame rings
// the bell; the rest picks the screen size), then operations: op % 8 = 0
// print_text, 1 print_line (a length byte, the text), 2 locate (two signed
// bytes; outside the screen it is refused and changes nothing), 3
// clear_screen, 4 a frame (a byte: odd rings the bell), 5 a new terminal
// size (two bytes, columns % 140 and rows % 60, 0 meaning unknown), 6 the
// terminal loses what it showed, 7 a long print_text (a 16-bit length below
// 3,000, the text). At the end, the final frame with the cursor.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "console/console.h"
#include "fuzz/byte_source.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/shown_screen.h"
#include "fuzz/terminal_model.h"
#include "internal/frame_builder.h"

namespace {

using tarnwick::fuzz::ByteSource;
using tarnwick::fuzz::ShownScreen;
using tarnwick::fuzz::TerminalModel;

struct Size {
  unsigned width;
  unsigned height;
};
constexpr std::array<Size, 4> kScreens = {{{80, 25}, {80, 25}, {40, 43}, {100, 30}}};

struct Rig {
  Rig(tarnwick::Console& c, tarnwick::FrameBuilder& b, TerminalModel& t, Size s, bool u)
      : console(c), builder(b), terminal(t), screen(s), shown(s.width, s.height, u) {}

  tarnwick::Console& console;
  tarnwick::FrameBuilder& builder;
  TerminalModel& terminal;
  Size screen;
  ShownScreen shown;
  unsigned columns = 80;  // the terminal's size as the builder knows it
  unsigned rows = 25;
  bool must_redraw = true;  // the terminal's content is not known

  unsigned visible_columns() const { return std::min(screen.width, columns); }
  unsigned visible_rows() const { return std::min(screen.height, rows); }

  void frame(bool bell) {
    const bool changed = shown.take(console.screen());
    const std::string_view bytes = builder.build_next_frame(console.screen(), bell);
    if (!bell && !must_redraw && !changed) FUZZ_CHECK(bytes.empty());
    const int bells = terminal.play(bytes, visible_columns(), visible_rows());
    FUZZ_CHECK(bells == (bell ? 1 : 0));
    if (bell) FUZZ_CHECK(bytes.back() == '\x07');
    FUZZ_CHECK(!terminal.cursor_shown());
    shown.check(console.screen(), terminal, visible_columns(), visible_rows(), must_redraw);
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
    shown.check(console.screen(), terminal, visible_columns(), visible_rows(), true);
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
  TerminalModel terminal(80, 25, utf8);
  Rig rig(console, builder, terminal, screen, utf8);
  while (!input.empty()) run_operation(input, rig);
  rig.finish((setup & 2) != 0);
  return 0;
}
