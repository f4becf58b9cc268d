// The stream's buffer and the console's pacing of the outside, on real
// descriptors: a temporary file and a pipe.
#include "internal/stream_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/plain_text.h"
#include "console/screen_layout.h"
#include "internal/glyphs.h"
#include "internal/terminal_display.h"
#include "support/fatal_number.h"
#include "support/pipe.h"

namespace tarnwick {
namespace {

class TempFile {
 public:
  TempFile() {
    char name[] = "/tmp/tarnwick-console-XXXXXX";
    fd_ = ::mkstemp(name);
    path_ = name;
  }
  ~TempFile() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string content() const {
    std::string bytes;
    char block[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd_, block, sizeof block, at);
      if (n <= 0) break;
      bytes.append(block, static_cast<std::size_t>(n));
      at += n;
    }
    return bytes;
  }

 private:
  int fd_;
  std::string path_;
};

using test::Pipe;

// What the stream writes at a time, as the program must have it (not taken
// from its code).
constexpr std::size_t kChunk = 65536;

TEST(StreamSink, HoldsBytesUntilFlushOrFull) {
  TempFile file;
  StreamSink sink(file.fd(), false);
  sink.put_text("abc");
  sink.put_line_end();
  EXPECT_EQ(file.content(), "");
  sink.flush();
  EXPECT_EQ(file.content(), "abc\r\n");

  // A text larger than the buffer goes out in full blocks as it comes.
  const std::string big(kChunk * 2 + 100, 'z');
  sink.put_text(big);
  EXPECT_EQ(file.content().size(), 5 + kChunk * 2);
  EXPECT_EQ(sink.pending(), 100u);
  sink.flush();
  EXPECT_EQ(file.content(), "abc\r\n" + big);
}

// Small texts and line ends go out in whole buffers too: the write comes the
// moment the buffer is full, also when a text or a line end fills it
// exactly or runs past it.
TEST(StreamSink, SmallPiecesGoOutInFullBuffers) {
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}}) {
    TempFile file;
    StreamSink sink(file.fd(), false);
    const std::string text(piece, 't');
    std::size_t given = 0;
    while (given + piece + 2 <= kChunk * 3) {
      sink.put_text(text);
      sink.put_line_end();
      given += piece + 2;
      const std::size_t written = given / kChunk * kChunk;
      struct stat info {};
      ASSERT_EQ(::fstat(file.fd(), &info), 0);
      ASSERT_EQ(static_cast<std::size_t>(info.st_size), written)
          << "pieces of " << piece << ", " << given << " given";
      ASSERT_EQ(sink.pending(), given - written);
    }
    sink.flush();
    std::string expected;
    for (std::size_t i = 0; i < given; i += piece + 2) expected += text + "\r\n";
    EXPECT_EQ(file.content(), expected);
  }
}

TEST(StreamSink, OnATerminalOnlyPrintableBytesAndLineEndsGoOut) {
  TempFile file;
  StreamSink sink(file.fd(), true);
  sink.put_text("a\x1b[31mb\x07\x7f\x80\xff\r\n~ ");
  sink.put_line_end();
  sink.flush();
  EXPECT_EQ(file.content(), "a?[31mb??????~ \r\n");  // CR and LF given as text too
}

// Every byte of a text goes to a terminal as the display shows it on a
// terminal without UTF-8: the one rule of what may be shown as it is.
TEST(StreamSink, OnATerminalEachByteIsItsPlainGlyph) {
  std::string every_byte;
  std::string glyphs;
  for (int b = 0; b < 256; ++b) {
    every_byte += static_cast<char>(b);
    glyphs += ascii_glyph(static_cast<unsigned char>(b));
  }
  TempFile file;
  StreamSink sink(file.fd(), true);
  sink.put_text(every_byte);
  sink.flush();
  EXPECT_EQ(file.content(), glyphs);
  EXPECT_EQ(glyphs.substr(0x1F, 3), "? !");
  EXPECT_EQ(glyphs.substr(0x7D, 3), "}~?");
}

TEST(StreamSink, ARefusedWriteIsPassedOver) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok());
  pipe.close_read_end();
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  {
    StreamSink sink(pipe.write_end(), false);
    sink.put_text(std::string(kChunk + 10, 'x'));  // written out when full
    sink.put_line_end();
    sink.flush();
    EXPECT_EQ(sink.pending(), 0u);
    sink.put_text("more");
    EXPECT_EQ(sink.pending(), 4u);
  }
  ::sigaction(SIGPIPE, &old, nullptr);
}

TEST(StreamSink, CollectsWithoutADescriptor) {
  StreamSink sink;
  sink.put_text("x\x1b");
  sink.put_line_end();
  sink.flush();
  EXPECT_EQ(sink.collected(), "x\x1b\r\n");
}

TEST(ConsoleOutside, StreamIsWrittenAtTheFirstTickThenPacedAndAtFlush) {
  TempFile file;
  Console console(80, 25, true);
  console.attach_stream(file.fd(), false);
  console.set_frame_interval(3'600'000'000'000);  // an hour: no second tick is due
  console.print_line("one");
  EXPECT_EQ(file.content(), "");  // printing alone writes nothing
  console.tick();
  EXPECT_EQ(file.content(), "one\r\n");
  console.print_line("two");
  console.tick();  // well within the pace
  EXPECT_EQ(file.content(), "one\r\n");
  console.flush();
  EXPECT_EQ(file.content(), "one\r\ntwo\r\n");
  console.print_text("three");
  console.finish_console();
  EXPECT_EQ(file.content(), "one\r\ntwo\r\nthree");
  console.finish_console();  // only once
  EXPECT_EQ(file.content(), "one\r\ntwo\r\nthree");
}

// A stream to the file whose write-outs are due whenever the clock is
// read, with "one" formed and ticked once.
void start_paced_stream(Console& console, const TempFile& file) {
  console.attach_stream(file.fd(), false);
  console.set_frame_interval(0);
  console.print_line("one");
  console.tick();
}

// The clock is not read at every tick, but a write-out that is due comes
// within 64 ticks.
TEST(ConsoleOutside, DueWriteOutComesWithinSixtyFourTicks) {
  TempFile file;
  Console console(80, 25, true);
  start_paced_stream(console, file);
  EXPECT_EQ(file.content(), "one\r\n");
  for (int round = 0; round < 3; ++round) {
    console.print_line("more");
    for (int tick = 0; tick < 64; ++tick) console.tick();
    EXPECT_EQ(file.content().size(), 5u + 6u * static_cast<unsigned>(round + 1));
  }
}

// What was formed before the stream was discarded still goes out when due;
// after that the ticks write nothing more.
TEST(ConsoleOutside, BytesFormedBeforeTheDiscardStillGoOut) {
  TempFile file;
  Console console(80, 25, true);
  start_paced_stream(console, file);
  console.print_line("two");
  console.discard_stream();
  console.print_line("three");
  for (int tick = 0; tick < 64; ++tick) console.tick();
  EXPECT_EQ(file.content(), "one\r\ntwo\r\n");
  for (int tick = 0; tick < 200; ++tick) console.tick();
  console.finish_console();
  EXPECT_EQ(file.content(), "one\r\ntwo\r\n");
}

TEST(ConsoleOutside, DisplayDrawsPacedFramesAndTheEnd) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok() && pipe.set_read_nonblocking());
  {
    Console console(80, 25, false);
    // A pipe has no size: the terminal is taken for 80 x 25.
    console.attach_display(std::make_unique<TerminalDisplay>(pipe.write_end(), 80, 25, true));
    console.set_frame_interval(3'600'000'000'000);
    console.clear_screen();
    console.print_text("abc");
    EXPECT_EQ(pipe.drain(), "");  // printing alone draws nothing

    console.tick();
    const std::string first = pipe.drain();
    EXPECT_EQ(first.substr(0, 6), "\x1b[?25l");
    EXPECT_NE(first.find("\x1b[1;1Habc "), std::string::npos);
    EXPECT_NE(first.find("\x1b[25;1H"), std::string::npos);

    console.print_text("d\x07");
    console.tick();  // within the pace
    EXPECT_EQ(pipe.drain(), "");
    console.flush();
    EXPECT_EQ(pipe.drain(), "\x1b[1;4Hd\x07");

    console.locate(5, 1);
    console.finish_console();
    EXPECT_EQ(pipe.drain(), "\x1b[0m\x1b[5;1H\x1b[?25h");
  }
  // The destructor does not finish a second time.
  EXPECT_EQ(pipe.drain(), "");
}

TEST(ConsoleOutside, DestroyedWithoutFinishStillRestoresTheTerminal) {
  Pipe pipe;
  ASSERT_TRUE(pipe.ok() && pipe.set_read_nonblocking());
  {
    Console console(80, 25, false);
    console.attach_display(std::make_unique<TerminalDisplay>(pipe.write_end(), 80, 25, true));
    console.clear_screen();
    console.tick();
    pipe.drain();
  }
  EXPECT_EQ(pipe.drain(), "\x1b[0m\x1b[1;1H\x1b[?25h");
}

// A way a console can go: its mode, on a terminal or not, its stream
// discarded or not, and with a descriptor attached (a file; on the display
// a pipe that its frames go to) or not.
struct Way {
  const char* name;
  bool stream;
  bool terminal;
  bool discard;
  bool attached;
};

// Two consoles made alike for a way, of a width and height: each with its
// own file, or on the display its own pipe that its frames go to. The
// reference goes the known way, the candidate the way under test.
struct ConsolePair {
  explicit ConsolePair(const Way& way, unsigned width = 80, unsigned height = 25)
      : height(height), reference(width, height, way.stream), candidate(width, height, way.stream) {
    pipes_ready = reference_pipe.ok() && reference_pipe.set_read_nonblocking() &&
                  candidate_pipe.ok() && candidate_pipe.set_read_nonblocking();
    if (way.attached && way.stream) {
      reference.attach_stream(reference_file.fd(), way.terminal);
      candidate.attach_stream(candidate_file.fd(), way.terminal);
    } else if (way.attached) {
      reference.attach_display(
          std::make_unique<TerminalDisplay>(reference_pipe.write_end(), width, height, false));
      candidate.attach_display(
          std::make_unique<TerminalDisplay>(candidate_pipe.write_end(), width, height, false));
    }
    if (way.discard) {
      reference.discard_stream();
      candidate.discard_stream();
    }
  }

  TempFile reference_file;
  TempFile candidate_file;
  Pipe reference_pipe;
  Pipe candidate_pipe;
  bool pipes_ready = false;
  unsigned height;
  Console reference;
  Console candidate;
};

// Where two byte strings first differ, for a failure's message.
::testing::AssertionResult same_bytes(const char* what, std::string_view reference,
                                      std::string_view candidate) {
  if (reference == candidate) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < reference.size() && at < candidate.size() && reference[at] == candidate[at]) ++at;
  return ::testing::AssertionFailure()
         << what << " differ from byte " << at << " (" << candidate.size()
         << " bytes where the reference has " << reference.size() << ")";
}

// The candidate stands where the reference stands: the same bytes in its
// file and collected, the same stream column and cursor, the same screen.
::testing::AssertionResult same_state(const ConsolePair& pair) {
  const Console& reference = pair.reference;
  const Console& candidate = pair.candidate;
  if (auto files =
          same_bytes("the files", pair.reference_file.content(), pair.candidate_file.content());
      !files) {
    return files;
  }
  if (auto collected =
          same_bytes("the collected bytes", reference.stream_bytes(), candidate.stream_bytes());
      !collected) {
    return collected;
  }
  const auto differs = [](const char* what, unsigned reference_value, unsigned candidate_value) {
    return ::testing::AssertionFailure()
           << what << " " << candidate_value << " where the reference has " << reference_value;
  };
  if (reference.stream_column() != candidate.stream_column()) {
    return differs("stream column", reference.stream_column(), candidate.stream_column());
  }
  if (reference.cursor_row() != candidate.cursor_row()) {
    return differs("cursor row", reference.cursor_row(), candidate.cursor_row());
  }
  if (reference.cursor_column() != candidate.cursor_column()) {
    return differs("cursor column", reference.cursor_column(), candidate.cursor_column());
  }
  for (unsigned row = 1; row <= pair.height; ++row) {
    if (reference.screen().row_text(row) != candidate.screen().row_text(row)) {
      return ::testing::AssertionFailure()
             << "row " << row << " reads \"" << candidate.screen().row_text(row)
             << "\" where the reference reads \"" << reference.screen().row_text(row) << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

// A text known to hold no byte below 0x20 makes what any text makes: the
// same stream bytes (to a file, and with the terminal's '?' for bytes past
// 0x7E) and the same screen and cursor, wherever the cursor or the stream
// column stands, when the text fits the row and when it wraps and scrolls,
// and when the stream's buffer has no room to spare for it.
constexpr std::string_view kBlanksText =
    "                                                                         ";
constexpr std::string_view kWideText =
    "0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij"
    "0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij"
    "0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij"
    "0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij"
    "0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij";
constexpr std::string_view kHighText = "\xC4\xC4 Upload \x7F\xFF";

TEST(ConsolePlainText, MakesWhatAnyTextMakes) {
  const PlainText plain[] = {kBlanksText, kWideText, kHighText, std::string_view(""),
                             std::string_view("x")};
  const std::string_view texts[] = {kBlanksText, kWideText, kHighText, "", "x"};
  const Way ways[] = {{"display", false, false, false, false},
                      {"stream to a file", true, false, false, true},
                      {"stream to a terminal", true, true, false, true}};
  for (const Way& way : ways) {
    for (std::size_t t = 0; t < std::size(texts); ++t) {
      // Before the text: the cursor in column 1, mid-row, near the row's
      // end, on the bottom row; or the stream's buffer all but full.
      for (const std::size_t before : {std::size_t{0}, std::size_t{7}, std::size_t{78},
                                       std::size_t{2000}, kChunk - texts[t].size() - 3}) {
        ConsolePair pair(way);
        for (Console* console : {&pair.reference, &pair.candidate}) {
          console->locate(25, 1);
          console->print_text(std::string(before, 'p'));
        }
        pair.reference.print_line(texts[t]);
        pair.candidate.print_line(plain[t]);
        pair.reference.finish_console();
        pair.candidate.finish_console();
        EXPECT_TRUE(same_state(pair))
            << way.name << ", text " << t << " after " << before << " bytes";
      }
    }
  }
}

// What a progress stands for, in its six steps.
void progress_by_steps(Console& console, Console::Place count_at, std::int32_t count,
                       Console::Place line_at, std::string_view blanks, std::string_view line) {
  console.locate(count_at.row, count_at.column);
  console.print_count(count);
  console.locate(line_at.row, line_at.column);
  console.print_line(blanks);
  console.locate(line_at.row, line_at.column);
  console.print_line(line);
}

// The progress of a line in one call makes what its six steps make, in
// every way the console can go: the same bytes on the stream (and the same
// writes of it), the same screen, cursor and stream column, and the same
// error for a place outside the screen.
TEST(ConsoleProgress, MakesWhatItsStepsMake) {
  using Place = Console::Place;
  const Way ways[] = {{"display", false, false, false, false},
                      {"stream to a file", true, false, false, true},
                      {"stream to a terminal", true, true, false, true},
                      {"stream collected", true, false, false, false},
                      {"stream discarded", true, false, true, true}};
  const std::string lines[] = {"(03) 14:22:07 Loaded FILE.ZIP",
                               "",
                               "x",
                               std::string(200, 'w'),
                               "(1) tab\there",
                               "(1) bell \x07 and \x1f",
                               "(2) line feed \n inside",
                               "(2) carriage return \r inside",
                               "\xC4\xC4 Upload \x7F\xFF",
                               std::string(kChunk + 10, 'L')};
  struct Places {
    Place count;
    Place line;
  };
  const Places places[] = {{{3, 70}, {4, 2}}, {{25, 1}, {1, 80}}, {{3, 80}, {4, 2}},
                           {{0, 70}, {4, 2}}, {{3, 70}, {4, 81}}, {{26, 1}, {4, 2}}};
  for (const Way& way : ways) {
    for (std::size_t l = 0; l < std::size(lines); ++l) {
      for (const Places& at : places) {
        // Before the progress: the stream in column 1 or mid-row, its
        // buffer nearly empty or all but full (so that the texts fill it).
        for (const std::size_t before : {std::size_t{0}, std::size_t{7}, std::size_t{100},
                                         kChunk - 200, kChunk - lines[l].size() - 50, kChunk - 3}) {
          if (before > kChunk) continue;
          for (const std::int32_t count : {1, 10, 2147483647}) {
            ConsolePair pair(way);
            Console& steps = pair.reference;
            Console& one = pair.candidate;
            for (Console* console : {&steps, &one}) {
              console->locate(9, 9);
              // The count before this one, so that this one comes by counting.
              console->print_count(count - 1);
              console->print_line(std::string(before / 2, 'p'));
              console->print_text(std::string(before - before / 2, 'q'));
            }
            const int steps_error = test::fatal_number([&] {
              steps.locate(at.count.row, at.count.column);
              steps.print_count(count);
              steps.locate(at.line.row, at.line.column);
              steps.print_line(std::string(kBlanksText));
              steps.locate(at.line.row, at.line.column);
              steps.print_line(lines[l]);
            });
            const int one_error = test::fatal_number(
                [&] { one.print_progress(at.count, count, at.line, kBlanksText, lines[l]); });
            const std::string what =
                std::string(way.name) + ", line " + std::to_string(l) + ", count at " +
                std::to_string(at.count.row) + "," + std::to_string(at.count.column) + ", after " +
                std::to_string(before) + " bytes, count " + std::to_string(count);
            ASSERT_EQ(one_error, steps_error) << what;
            ASSERT_EQ(pair.candidate_file.content(), pair.reference_file.content())
                << what << ", before the end";
            steps.finish_console();
            one.finish_console();
            ASSERT_TRUE(same_state(pair)) << what;
          }
        }
      }
    }
  }
}

// Runs of progresses at the program's own places make what their steps
// make: counts that step up by one through the places where their digits
// carry and their text grows, past the count that still fits its row, and
// round to negative ones; a count with fewer digits than the last; lines of
// every kind; and between them texts over the count's place, a clear and a
// scroll. On the display the screen is the same after each step, and so is
// each frame drawn (the screen is not looked at between them).
TEST(ConsoleProgress, RunsInTheLayoutMakeWhatTheirStepsMake) {
  using Place = Console::Place;
  constexpr Place kCountAt{layout::kCountRow, layout::kCountColumn};
  constexpr Place kLineAt{layout::kLineRow, layout::kLineColumn};
  const Way ways[] = {{"display", false, false, false, false},
                      {"display drawn", false, false, false, true},
                      {"stream to a file", true, false, false, true},
                      {"stream to a terminal", true, true, false, true},
                      {"stream collected", true, false, false, false},
                      {"stream discarded", true, false, true, true}};
  struct Size {
    unsigned width;
    unsigned height;
  };
  const Size sizes[] = {{80, 25}, {80, 6}, {80, 5}, {72, 25}, {74, 25}, {132, 25}};
  const std::string lines[] = {"(03) 14:22:07 Loaded FILE.ZIP from the files of the area",
                               std::string(40, 'v'),
                               "",
                               "(1) short",
                               std::string(73, 'x'),
                               std::string(41, 'u'),
                               "(5) 09:00:00 Logoff",
                               std::string(74, 'y'),
                               std::string(79, 'z'),
                               std::string(80, 'w'),
                               std::string(96, 'a'),
                               std::string(97, 'b'),
                               "(1) tab\there",
                               "(2) home \x0b and on",
                               "(2) line feed \n inside",
                               "\xC4\xC4 Upload \x7F\xFF"};
  for (const Way& way : ways) {
    for (const Size& size : sizes) {
      for (const std::uint32_t first :
           {1u, 95u, 990u, 9'989u, 999'999'980u, 999'999'990u, 2'147'483'630u}) {
        ConsolePair pair(way, size.width, size.height);
        ASSERT_TRUE(pair.pipes_ready);
        Console& steps = pair.reference;
        Console& one = pair.candidate;
        steps.set_frame_interval(0);
        one.set_frame_interval(0);
        const std::string what = std::string(way.name) + ", " + std::to_string(size.width) + " x " +
                                 std::to_string(size.height) + ", from " + std::to_string(first);
        std::string steps_frames;
        std::string one_frames;
        for (unsigned i = 0; i < 150; ++i) {
          const auto count = static_cast<std::int32_t>(first + i);
          // Now and then a line that clears the screen.
          const std::string line =
              i % 37 == 30 ? std::string("(1) clear \x0c and on") : lines[i % std::size(lines)];
          const std::int32_t shown = i % 23 == 9 ? count / 100 : count;
          progress_by_steps(steps, kCountAt, shown, kLineAt, layout::kLineBlanks, line);
          one.print_progress(kCountAt, shown, kLineAt, PlainText(layout::kLineBlanks), line);
          for (Console* console : {&steps, &one}) {
            if (i % 7 == 3) {
              console->locate(layout::kCountRow, layout::kCountColumn - 2);
              if (i % 2 == 0) {
                console->print_line("over");
              } else {
                console->print_text("ov");
              }
            }
            if (i % 19 == 11) console->clear_screen();
            if (i % 13 == 6) {
              console->locate(static_cast<int>(size.height), 1);
              if (i % 2 == 0) {
                console->print_line("the bottom row");
              } else {
                console->print_text("\n");
              }
            }
            console->tick();
            if (i % 5 == 0 || i % 7 == 3 || i % 23 == 9) console->flush();
          }
          steps_frames += pair.reference_pipe.drain();
          one_frames += pair.candidate_pipe.drain();
          ASSERT_EQ(one.cursor_row(), steps.cursor_row()) << what << ", step " << i;
          ASSERT_EQ(one.cursor_column(), steps.cursor_column()) << what << ", step " << i;
          ASSERT_EQ(one.stream_column(), steps.stream_column()) << what << ", step " << i;
          if (!way.stream && !way.attached) {
            for (unsigned row = 1; row <= size.height; ++row) {
              ASSERT_EQ(one.screen().row_text(row), steps.screen().row_text(row))
                  << what << ", step " << i;
            }
          }
        }
        // The last progress goes straight to the final frame.
        const auto last = static_cast<std::int32_t>(first + 150);
        progress_by_steps(steps, kCountAt, last, kLineAt, layout::kLineBlanks, lines[0]);
        one.print_progress(kCountAt, last, kLineAt, PlainText(layout::kLineBlanks), lines[0]);
        steps.finish_console();
        one.finish_console();
        steps_frames += pair.reference_pipe.drain();
        one_frames += pair.candidate_pipe.drain();
        ASSERT_EQ(one_frames, steps_frames) << what;
        ASSERT_TRUE(same_state(pair)) << what;
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick
