/*
 * Checks the exact bytes that turn a Screen into terminal output. A FrameBuilder remembers what it
 * last sent: the first frame clears the terminal and draws each cell, and later ones send just the
 * runs of cells that differ. A new terminal size or invalidate() drops that memory, so the next
 * frame is a full one again. The final frame sends the remaining changes, then resets the colours
 * and shows the cursor. Most tests build one frame first, so that the next shows the differences
 * alone.
 */
#include "internal/frame_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "console/screen.h"

namespace tarnwick {
namespace {

// Hides the cursor, resets the attributes, erases the display and sets white on black. Full frames
// start with it; frames of changes do not.
const std::string kFirstFrameHead = "\x1b[?25l\x1b[0m\x1b[2J\x1b[37;40m";

// Every control byte in a frame must start one of the sequences the builder
// sends, or be the bell.
std::string without_sequences(const std::string& frame) {
  // Matches showing or hiding the cursor, sequences ending in m, J or H, and the bell. Whatever
  // control byte is left after the removal came from a cell.
  static const std::regex sequences("\x1b\\[(\\?25[lh]|[0-9;]*[mJH])|\x07");
  return std::regex_replace(frame, sequences, "");
}

TEST(FrameBuilder, FirstFrameDrawsEveryCell) {
  Screen screen(3, 2);
  screen.put(1, 1, "AB", 2);
  FrameBuilder builder(3, 2, true);
  EXPECT_EQ(builder.build_next_frame(screen, false), kFirstFrameHead + "\x1b[1;1HAB \x1b[2;1H   ");
}

TEST(FrameBuilder, LaterFramesSendOnlyChangedCells) {
  Screen screen(80, 25);
  FrameBuilder builder(80, 25, true);
  builder.build_next_frame(screen, false);
  EXPECT_EQ(builder.build_next_frame(screen, false), "");

  screen.put_byte(3, 70, '7');
  EXPECT_EQ(builder.build_next_frame(screen, false), "\x1b[3;70H7");
  EXPECT_EQ(builder.build_next_frame(screen, false), "");

  // Two runs on one row, one on another; a cell set back is a change too.
  screen.put(4, 2, "ab", 2);
  screen.put(4, 10, "c", 1);
  screen.put_byte(3, 70, ' ');
  EXPECT_EQ(builder.build_next_frame(screen, false), "\x1b[3;70H \x1b[4;2Hab\x1b[4;10Hc");
}

TEST(FrameBuilder, ScrolledScreenRedrawsTheMovedRows) {
  Screen screen(4, 3);
  screen.put(1, 1, "aaaa", 4);
  screen.put(2, 1, "bbbb", 4);
  FrameBuilder builder(4, 3, true);
  builder.build_next_frame(screen, false);
  // Row 1 takes the text of row 2, and row 2 becomes blank. The builder compares cells and knows
  // nothing of the scroll, so both rows are sent and the unchanged row 3 is not.
  screen.scroll_up(1, 2);
  EXPECT_EQ(builder.build_next_frame(screen, false), "\x1b[1;1Hbbbb\x1b[2;1H    ");
}

TEST(FrameBuilder, GlyphsInUtf8AndWithoutIt) {
  Screen screen(4, 1);
  // The first three bytes have glyphs outside ASCII: three UTF-8 bytes each, or a question mark
  // without UTF-8. The literal is split so that the "a" does not become part of the hex escape.
  screen.put(1, 1,
             "\x1b\x01\xdb"
             "a",
             4);
  FrameBuilder utf8(4, 1, true);
  EXPECT_EQ(utf8.build_next_frame(screen, false),
            kFirstFrameHead +
                "\x1b[1;1H\xe2\x86\x90\xe2\x98\xba\xe2\x96\x88"
                "a");
  FrameBuilder ascii(4, 1, false);
  EXPECT_EQ(ascii.build_next_frame(screen, false), kFirstFrameHead + "\x1b[1;1H???a");
}

TEST(FrameBuilder, NoScreenByteReachesTheTerminalRaw) {
  Screen screen(32, 8);
  for (unsigned b = 0; b < 256; ++b) {
    // 32 x 8 cells hold each byte value once: byte 0x41 is 65, so it goes to row 3, column 2.
    screen.put_byte(b / 32 + 1, b % 32 + 1, static_cast<unsigned char>(b));
  }
  for (bool utf8 : {true, false}) {
    FrameBuilder builder(32, 8, utf8);
    const std::string frame(builder.build_next_frame(screen, false));
    for (unsigned char byte : without_sequences(frame)) {
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "raw byte " << int(byte) << " utf8 " << utf8;
      if (!utf8) {
        EXPECT_LT(byte, 0x80);
      }
    }
  }
}

// The bell is the last byte of a frame and goes out even when no cell changed. It belongs to the
// one call that asks for it.
TEST(FrameBuilder, BellOncePerFrame) {
  Screen screen(4, 2);
  FrameBuilder builder(4, 2, true);
  const std::string first(builder.build_next_frame(screen, true));
  EXPECT_EQ(first.back(), '\x07');
  EXPECT_EQ(std::count(first.begin(), first.end(), '\x07'), 1);
  EXPECT_EQ(builder.build_next_frame(screen, true), "\x07");  // nothing changed, the bell alone
  EXPECT_EQ(builder.build_next_frame(screen, false), "");
}

TEST(FrameBuilder, CellsOutsideASmallerTerminalAreNotDrawn) {
  Screen screen(80, 25);
  for (unsigned r = 1; r <= 25; ++r) {
    screen.put(r, 1, std::string(80, 'x').data(), 80);
  }
  FrameBuilder builder(80, 25, false);
  // Cells are compared and sent only within the smaller of the screen and the terminal, here 60 x
  // 20. Changes outside it must give an empty frame, not a cursor move alone.
  builder.set_terminal_size(60, 20);
  const std::string first(builder.build_next_frame(screen, false));
  std::string expected = kFirstFrameHead;
  for (unsigned r = 1; r <= 20; ++r) {
    expected += "\x1b[" + std::to_string(r) + ";1H" + std::string(60, 'x');
  }
  EXPECT_EQ(first, expected);

  screen.put_byte(3, 70, '7');  // right of the terminal
  screen.put_byte(22, 5, '7');  // below it
  EXPECT_EQ(builder.build_next_frame(screen, false), "");
  screen.put_byte(20, 60, '7');  // its last cell
  EXPECT_EQ(builder.build_next_frame(screen, false), "\x1b[20;60H7");

  // The end clamps the cursor into the terminal.
  EXPECT_EQ(builder.build_final_frame(screen, false, 24, 80), "\x1b[0m\x1b[20;60H\x1b[?25h");
}

TEST(FrameBuilder, ANewTerminalSizeDrawsEverythingAgain) {
  Screen screen(80, 25);
  FrameBuilder builder(80, 25, true);
  builder.set_terminal_size(0, 0);  // unknown: 80 x 25
  builder.build_next_frame(screen, false);
  // The unknown size already counted as 80 x 25, so setting that size changes nothing and must not
  // cause a full redraw.
  builder.set_terminal_size(80, 25);
  EXPECT_EQ(builder.build_next_frame(screen, false), "");
  builder.set_terminal_size(100, 40);
  const std::string full(builder.build_next_frame(screen, false));
  EXPECT_EQ(full.substr(0, kFirstFrameHead.size()), kFirstFrameHead);
  EXPECT_NE(full.find("\x1b[25;1H"), std::string::npos);
  EXPECT_EQ(full.find("\x1b[26;1H"), std::string::npos);  // still only the screen's 25 rows
}

TEST(FrameBuilder, InvalidateDrawsEverythingAgain) {
  Screen screen(2, 2);
  FrameBuilder builder(2, 2, true);
  builder.build_next_frame(screen, false);
  builder.invalidate();
  EXPECT_EQ(builder.build_next_frame(screen, false), kFirstFrameHead + "\x1b[1;1H  \x1b[2;1H  ");
}

TEST(FrameBuilder, FinalFrameResetsAndShowsTheCursor) {
  Screen screen(80, 25);
  FrameBuilder builder(80, 25, true);
  builder.build_next_frame(screen, false);
  screen.put(4, 2, "Done...", 7);
  // The changed cells come first, so they are drawn in the colours still set. The reset, the
  // cursor position and the cursor itself follow.
  EXPECT_EQ(builder.build_final_frame(screen, false, 5, 1),
            "\x1b[4;2HDone...\x1b[0m\x1b[5;1H\x1b[?25h");
  // A column past the last one is shown on the last one.
  EXPECT_EQ(builder.build_final_frame(screen, true, 6, 81), "\x07\x1b[0m\x1b[6;80H\x1b[?25h");
}

// With nothing sent before, the terminal's content is unknown. The final frame must then clear and
// draw the whole screen before its ending.
TEST(FrameBuilder, FinalFrameWithoutAnEarlierOneIsAFullFrame) {
  Screen screen(2, 2);
  FrameBuilder builder(2, 2, true);
  EXPECT_EQ(builder.build_final_frame(screen, false, 2, 1),
            kFirstFrameHead + "\x1b[1;1H  \x1b[2;1H  \x1b[0m\x1b[2;1H\x1b[?25h");
}

}  // namespace
}  // namespace tarnwick
