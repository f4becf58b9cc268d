// The console in stream mode: the texts as a plain stream of bytes.
#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"
#include "console/console.h"
#include "console_test_support.h"
#include "support/fatal_number.h"

namespace tarnwick {
namespace {

using test::letters;

// In stream mode the position set by locate is not written, so the count, the blanks and the event
// text come out as three lines in a row. Each ends with a line end that sets the stream column
// back to 1, so the fit rule adds none of its own.
TEST(StreamMode, EachEventLineAddsThreeLines) {
  Console console(80, 25, true);
  console.clear_screen();
  console.print_line("");
  console.print_line("");
  console.print_line("Tarnwick 1.0");
  const std::string head = "\r\n\r\nTarnwick 1.0\r\n";
  ASSERT_EQ(console.stream_bytes(), head);

  const std::string line = "(03) 14:22:07 Loaded FILE.ZIP";
  console.locate(3, 70);
  console.print_count(1);
  console.locate(4, 2);
  console.print_line(std::string(73, ' '));
  console.locate(4, 2);
  console.print_line(line);
  EXPECT_EQ(console.stream_bytes(),
            head + " 1 \r\n" + std::string(73, ' ') + "\r\n" + line + "\r\n");
  EXPECT_EQ(console.stream_column(), 1u);
}

// The stream column follows the bytes written and nothing else. After "abc" it is 4, and it stays
// 4 although the screen was cleared and the position moved.
TEST(StreamMode, ClearAndLocateWriteNothing) {
  Console console(80, 25, true);
  console.print_text("abc");
  console.clear_screen();
  console.locate(25, 80);
  EXPECT_EQ(console.stream_bytes(), "abc");
  EXPECT_EQ(console.stream_column(), 4u);
  // ... and never draw on the screen model either.
  EXPECT_EQ(console.screen().row_text(1), std::string(80, ' '));
}

// The line starts in column 1, where the fit rule does not apply, and a stream has no last column
// to wrap at. All 1600 bytes go out unbroken.
TEST(StreamMode, NothingWraps) {
  Console console(80, 25, true);
  const std::string line = letters(1600);
  console.print_line(line);
  EXPECT_EQ(console.stream_bytes(), line + "\r\n");
}

// The rule is the one of the display, but its start is the stream column. The message takes 51
// bytes, so a name starts in column 52: 29 characters end in column 80 and fit, 30 do not.
TEST(StreamMode, FitRuleUsesTheStreamColumn) {
  const std::string message = "ERROR! : Could not find TBBS dayfile specified as :";
  {
    Console console(80, 25, true);
    console.print_text(message);
    console.print_line(std::string(29, 'N'));
    EXPECT_EQ(console.stream_bytes(), message + std::string(29, 'N') + "\r\n");
  }
  {
    Console console(80, 25, true);
    console.print_text(message);
    console.print_line(std::string(30, 'N'));
    EXPECT_EQ(console.stream_bytes(), message + "\r\n" + std::string(30, 'N') + "\r\n");
  }
  {
    // A count that does not fit after column 70 gets a line end first; locate
    // does not change the stream column.
    Console console(80, 25, true);
    // 69 bytes put the stream column at 70, and 70 + 12 - 1 = 81 is too far for the count.
    console.print_text(std::string(69, '-'));
    console.locate(3, 70);
    console.print_count(1000000000);
    EXPECT_EQ(console.stream_bytes(), std::string(69, '-') + "\r\n 1000000000 \r\n");
  }
  {
    // Past column W + 1 even an empty text does not fit.
    Console console(80, 25, true);
    // The column is now 101, and 101 + 0 - 1 = 100 exceeds 80. The empty text gets a line end
    // first, and print_line then adds its own, which makes two.
    console.print_text(letters(100));
    console.print_line("");
    EXPECT_EQ(console.stream_bytes(), letters(100) + "\r\n\r\n");
  }
  {
    // Up to W + 1, an empty text fits.
    Console console(80, 25, true);
    // Here the column is 81, and 81 + 0 - 1 = 80 still fits, so print_line adds the one line end
    // in the output.
    console.print_text(letters(80));
    console.print_text("");
    console.print_line("");
    EXPECT_EQ(console.stream_bytes(), letters(80) + "\r\n");
  }
}

TEST(StreamMode, CarriageReturnsAndLineFeedsBecomePairs) {
  Console console(80, 25, true);
  // Each carriage return and each line feed becomes a full pair by itself. "\r\n" inside a text
  // therefore gives two pairs, as "\n\r" does, and the last pair comes from print_line.
  console.print_line("a\rb\nc\r\nd\n\re");
  EXPECT_EQ(console.stream_bytes(), "a\r\nb\r\nc\r\n\r\nd\r\n\r\ne\r\n");
}

TEST(StreamMode, LineBreakInsideATextRestartsTheColumn) {
  Console console(80, 25, true);
  // Both parts are one text starting in column 1. The break inside it sets the column back, so
  // three letters later it is 4, not 75.
  console.print_text(letters(70) + "\n" + "abc");
  EXPECT_EQ(console.stream_column(), 4u);
  console.print_text(letters(10));  // 4 + 10 - 1 <= 80: no line end
  EXPECT_EQ(console.stream_bytes(), letters(70) + "\r\nabc" + letters(10));
}

TEST(StreamMode, OtherBytesGoOutUnchanged) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    if (b != '\r' && b != '\n') {
      bytes.push_back(static_cast<char>(b));
    }
  }
  Console console(80, 25, true);
  // The first byte goes through print_text and the other 253 through raw_text, because print_text
  // would put a line end before so long a text in column 2. Control bytes advance the stream
  // column too, so it ends at 255.
  console.print_text(bytes.substr(0, 1));
  console.raw_text(bytes.substr(1));
  EXPECT_EQ(console.stream_bytes(), bytes);
  EXPECT_EQ(console.stream_column(), bytes.size() + 1);
}

TEST(StreamMode, RawTextAndRawLineEnd) {
  Console console(80, 25, true);
  console.print_text(letters(75));
  // print_text would start a new line here, since 76 + 10 - 1 = 85.
  console.raw_text("0123456789");  // no fit rule
  console.raw_line_end();
  EXPECT_EQ(console.stream_column(), 1u);
  console.raw_text("Hit any key to return to system");
  EXPECT_EQ(console.stream_bytes(), letters(75) + "0123456789\r\nHit any key to return to system");
  EXPECT_EQ(console.stream_column(), 32u);
}

TEST(StreamMode, CountTexts) {
  Console console(80, 25, true);
  console.print_count(0);
  console.print_count(-42);
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would not be
  // an int constant.
  console.print_count(-2147483647 - 1);
  EXPECT_EQ(console.stream_bytes(), " 0 \r\n-42 \r\n-2147483648 \r\n");
}

// The column is still 61 after the clear. If it went back to 1, the second text would follow the
// first without a line end.
TEST(StreamMode, ClearDoesNotTouchTheStreamColumn) {
  Console console(80, 25, true);
  console.print_text(letters(60));
  console.clear_screen();
  console.print_text(letters(30));  // 61 + 30 - 1 > 80
  EXPECT_EQ(console.stream_bytes(), letters(60) + "\r\n" + letters(30));
}

// A stream to the null device is not formed; positions are still checked.
TEST(StreamMode, DiscardedStreamFormsNothingButStillChecksPositions) {
  Console console(80, 25, true);
  console.discard_stream();
  console.print_line("title");
  console.locate(3, 70);
  console.print_count(7);
  console.print_text("abc");
  console.raw_text("report");
  console.raw_line_end();
  EXPECT_EQ(console.stream_bytes(), "");
  EXPECT_EQ(test::fatal_number([&] { console.locate(26, 1); }), err::kIllegalFunctionCall);
}

// Discarding affects stream output only. On a console in display mode the text still reaches the
// screen and moves the cursor.
TEST(StreamMode, DiscardingLeavesTheDisplayAlone) {
  Console console(80, 25, false);
  console.discard_stream();
  console.print_text("abc");
  EXPECT_EQ(console.screen().row_text(1).substr(0, 4), "abc ");
  EXPECT_EQ(console.cursor_column(), 4u);
}

}  // namespace
}  // namespace tarnwick
