// Bytes of a dayfile on the terminal: every byte that the screen places as a
// character shows as its code page 437 glyph (UTF-8) or as itself or "?" (C
// locale), and no byte sequence in a dayfile acts on the terminal.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/param_name.h"
#include "support/tmux_stream_check.h"
#include "terminal/cp437.h"
#include "terminal/terminal_fixture.h"

namespace tarnwick::test {
namespace {

// Every byte that an event line can hold and that the screen places as a
// character, the five named ones first: a smiling face, a light shade, a full
// block, a left arrow, a house. (0x07 rings, 0x09 tabs, 0x0B, 0x0C and 0x1C
// to 0x1F move the cursor or clear; 0x0A and 0x0D end lines; 0x00 and 0x1A
// never reach a line.)
std::string placed_bytes() {
  std::string out = "\x01\xB0\xDB\x1B\x7F";
  for (unsigned b = 1; b < 256; ++b) {
    const bool control =
        b == 0x07 || (b >= 0x09 && b <= 0x0D) || b == 0x1A || (b >= 0x1C && b <= 0x1F);
    const bool named = b == 0x01 || b == 0xB0 || b == 0xDB || b == 0x1B || b == 0x7F;
    if (!control && !named) out += static_cast<char>(b);
  }
  return out;
}

// The expected screen at the end of a run whose last line is `line`, 80
// characters or more (so it stands from row 5, and stays): one glyph per
// byte, the bell taking no cell.
ExpectedScreen final_screen_with(const PaneScreen& shown, const std::string& line,
                                 std::string (*glyph)(unsigned char), unsigned count) {
  ExpectedScreen expected = finished_run_screen(shown, count);
  unsigned row = 5;
  unsigned column = 1;
  for (unsigned char byte : line) {
    if (byte == 0x07) continue;
    expected.put(row, column, glyph(byte));
    if (++column > 80) {
      column = 1;
      ++row;
    }
  }
  return expected;
}

class GlyphTest : public TerminalTest, public ::testing::WithParamInterface<TerminalKind> {};

TEST_P(GlyphTest, EveryPlacedByteShowsItsGlyph) {
  const TerminalKind& c = GetParam();
  const std::string line = placed_bytes();
  write_dayfile({line});
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"}, keeping_bytes(c));
  ASSERT_EQ(run_to_exit(pane), 0);

  const PaneScreen shown = pane.capture();
  EXPECT_SCREEN(shown,
                final_screen_with(shown, line, c.utf8 ? cp437_glyph : ascii_glyph, 1).rows());
  EXPECT_EQ(unexpected_terminal_bytes(pane.program_bytes(), c.utf8), "");
}

INSTANTIATE_TEST_SUITE_P(Locales, GlyphTest,
                         ::testing::Values(TerminalKind{"tmux-256color", "C.UTF-8", true},
                                           TerminalKind{"tmux-256color", "C", false},
                                           TerminalKind{"tmux-256color", "POSIX", false}),
                         [](const ::testing::TestParamInfo<TerminalKind>& info) {
                           return name_of_description(info.param.locale);
                         });

class HostileLineTest : public TerminalTest {};

// Escape sequences and control strings in event lines, shown on a terminal
// larger than the screen: the pane's title, its modes and every cell outside
// the 80 x 25 screen stay as they were, the sequences show as glyphs, and
// nothing but the screen's own drawing and the bell reaches the terminal.
TEST_F(HostileLineTest, DoesNotActOnTheTerminal) {
  const std::vector<std::string> sequences = {
      "\x1b]2;PWNED\x07",        // window title, ended by BEL
      "\x1b]0;PWNED\x1b\\",      // icon and title, ended by ST
      "\x1b[2J\x1b[3J\x1b[H",    // erase the screen and the scrollback, home
      "\x1b[?1049h",             // alternate screen
      "\x1b[?25h",               // cursor shown
      "\x1b[4h",                 // insert mode
      "\x1b[?1h\x1b=",           // cursor keys and keypad in application mode
      "\x1b[?6h\x1b[?7l",        // origin mode, no autowrap
      "\x1b[5;10r",              // scroll region
      "\x1b(0\x0e",              // line-drawing set, shift out
      "\x1b[31;1;7m",            // red, bold, reverse
      "\x1b[6n\x1b[c",           // the terminal asked to reply
      "\x1bPq#0;2;0;0;0\x1b\\",  // a device control string
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one literal, split where \x1b ends
      "\x1b"
      "c",  // full reset
      "\x9b"
      "2J\x9d"
      "2;PWNED\x07",  // the same in 8-bit controls
  };
  std::vector<std::string> lines;
  std::string last;
  for (const std::string& sequence : sequences) {
    lines.push_back(join({"(1) Download ", sequence, " done"}));
    last += sequence;
  }
  last += std::string(80, '.');
  lines.push_back(last);
  write_dayfile(lines);

  PaneOptions options;
  options.width = 132;
  options.height = 43;
  options.keep_terminal_bytes = true;
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "DAYFILE.OUT"}, options);
  PaneState before;
  ASSERT_EQ(run_to_exit(pane, before), 0);

  const PaneState after = pane.state();
  expect_terminal_kept(before, after);
  expect_cursor_below_closing(after);
  EXPECT_EQ(pane.modes_after(), pane.modes_before());

  const PaneScreen shown = pane.capture(true);
  const ExpectedScreen expected =
      final_screen_with(shown, last, cp437_glyph, static_cast<unsigned>(lines.size()));
  EXPECT_SCREEN(shown, expected.rows(132, 43));
  for (unsigned r = 1; r <= 25; ++r) {
    for (unsigned c = 1; c <= 80; ++c) {
      const PaneCell& cell = shown.cell(r, c);
      ASSERT_TRUE(cell.foreground == 7 && cell.background == 0 && cell.attributes == 0)
          << "row " << r << ", column " << c;
    }
  }
  EXPECT_EQ(unexpected_terminal_bytes(pane.program_bytes(), true), "");
  EXPECT_EQ(read_file(folder_ / "DAYFILE.OUT"), dayfile({lines.begin(), lines.end() - 1}));
}

}  // namespace
}  // namespace tarnwick::test
