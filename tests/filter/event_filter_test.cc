/*
 * Feeds numbered event lines through an EventFilter and checks which lines come out, which nodes
 * carry a Ghost flag, which line is held and what progress the console shows. The filter is driven
 * one line at a time, and its state carries over: the line held from the step before decides which
 * node a Ghost Task line flags or a BAUD CALL line clears. So the order of the lines in a test,
 * and of its feed calls, is part of the case. The fixture streams the console so that progress can
 * be compared byte for byte; the tests at the end build their own consoles to check screen
 * positions and refused ones.
 */
#include "filter/event_filter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "console/console.h"
#include "filter/event_keyword.h"
#include "filter/line_keeper.h"
#include "filter/line_output.h"
#include "support/fatal_number.h"

namespace tarnwick {
namespace {

using Lines = std::vector<std::string>;

class CollectedLines final : public LineOutput {
 public:
  // Each view is copied into a string, so the collected lines stay valid when a test later
  // overwrites the buffer it passed in.
  void write_line(std::string_view line) override { lines.emplace_back(line); }
  Lines lines;
};

class EventFilterTest : public ::testing::Test {
 protected:
  // Feeds the lines in order; gives the lines written meanwhile.
  Lines feed(std::initializer_list<std::string_view> lines) {
    // Only the collected output is emptied. The filter keeps its held line, flags and count, so a
    // test can split one sequence over several feeds and check each part alone.
    out_.lines.clear();
    for (const std::string_view line : lines) {
      filter_.process_line(line, console_, out_);
    }
    return out_.lines;
  }

  // The nodes 0 to 64 whose Ghost flag is set.
  std::vector<int> flagged_nodes() const {
    std::vector<int> nodes;
    for (int node = 0; node <= 64; ++node) {
      if (filter_.ghost_flag(node) != 0) {
        // A set flag must be exactly -1, not just nonzero. The check does not stop the loop, so a
        // node with another value is still listed.
        EXPECT_EQ(filter_.ghost_flag(node), -1) << "node " << node;
        nodes.push_back(node);
      }
    }
    return nodes;
  }

  Console console_{80, 25, /*stream_mode=*/true};
  EventFilter filter_;
  CollectedLines out_;
};

using Nodes = std::vector<int>;

TEST_F(EventFilterTest, StartsEmpty) {
  EXPECT_EQ(filter_.line_count(), 0);
  EXPECT_EQ(filter_.held_line(), "");
  EXPECT_EQ(flagged_nodes(), Nodes{});
}

// A call writes the held line ahead of itself. Before the first line that is the empty string,
// which is written all the same; afterwards the call is the held line.
TEST_F(EventFilterTest, FirstLineBaudCallWritesAnEmptyLineFirst) {
  EXPECT_EQ(feed({"(02) 2400 BAUD CALL"}), (Lines{"", "(02) 2400 BAUD CALL"}));
  EXPECT_EQ(flagged_nodes(), Nodes{});
  EXPECT_EQ(filter_.held_line(), "(02) 2400 BAUD CALL");
}

// With nothing held yet, the Ghost Task line flags node 0, not its own node 2. The flag then drops
// both the line without a number and the "(00)" line, while node 1 passes.
TEST_F(EventFilterTest, FirstLineGhostTaskSetsNodeZero) {
  EXPECT_EQ(feed({"(02) Ghost Task"}), Lines{});
  EXPECT_EQ(flagged_nodes(), Nodes{0});
  // Lines without a node number share node 0's flag.
  EXPECT_EQ(feed({"External Event 1", "(00) Download X", "(01) Download Y"}),
            Lines{"(01) Download Y"});
}

// The flag goes to node 3, taken from the held line; the 5 in the Ghost Task line itself plays no
// part.
TEST_F(EventFilterTest, GhostTaskFlagsTheNodeOfTheLineBeforeIt) {
  EXPECT_EQ(feed({"(03) Line taken", "(05) Ghost Task started"}), Lines{});
  EXPECT_EQ(flagged_nodes(), Nodes{3});
}

TEST_F(EventFilterTest, GhostSessionDropsOnlyItsNodesKeywordLines) {
  feed({"(04) Event due", "(04) Ghost Task started"});
  ASSERT_EQ(flagged_nodes(), Nodes{4});

  // Every keyword of the plain kind: dropped on node 4, written on node 2.
  for (std::size_t k = 2; k < 16; ++k) {
    const std::string keyword(kEventKeywordTexts[k]);
    const std::string ghost_line = "(04) " + keyword + " x";
    const std::string other_line = "(02) " + keyword + " y";
    EXPECT_EQ(feed({ghost_line, other_line}), Lines{other_line}) << keyword;
  }
  // A log-off ends the session of its own node only: node 2's is written and node 4 stays flagged.
  EXPECT_EQ(feed({"(02) Logged off at 02:08"}), Lines{"(02) Logged off at 02:08"});
  EXPECT_EQ(flagged_nodes(), Nodes{4});

  // Its own log-off is dropped too and ends the session.
  EXPECT_EQ(feed({"(04) Logged off at 02:12"}), Lines{});
  EXPECT_EQ(flagged_nodes(), Nodes{});
  EXPECT_EQ(feed({"(04) Download z", "(04) Logged off at 03:00"}),
            (Lines{"(04) Download z", "(04) Logged off at 03:00"}));
  EXPECT_EQ(flagged_nodes(), Nodes{});
}

// "Ready to send" and "read mail" are near misses of the Read keyword, which ends in a space and
// is matched by case. Each line replaces the one held before, so the call brings out the last of
// the three and the other two are lost.
TEST_F(EventFilterTest, LineWithoutKeywordIsWrittenOnlyAheadOfBaudCall) {
  EXPECT_EQ(feed({"(01) Ring", "(01) Ready to send", "(01) read mail"}), Lines{});
  EXPECT_EQ(feed({"(01) 2400 BAUD CALL"}), (Lines{"(01) read mail", "(01) 2400 BAUD CALL"}));
}

// The filter does not remember that the held line was already written as a keyword line, so the
// log-off appears twice in the output.
TEST_F(EventFilterTest, HeldLineAlreadyWrittenIsWrittenAgain) {
  EXPECT_EQ(feed({"(02) Logged off at 03:08", "(02) 9600 BAUD CALL"}),
            (Lines{"(02) Logged off at 03:08", "(02) Logged off at 03:08", "(02) 9600 BAUD CALL"}));
}

// The call's own node is neither checked nor cleared. Node 4 is still flagged when its call is
// written, and loses its flag one call later, once its own line is the held one.
TEST_F(EventFilterTest, BaudCallClearsTheHeldLinesNodeAndWritesRegardless) {
  feed({"(04) Event due", "(04) Ghost Task", "(06) Ring", "(06) Ghost Task"});
  ASSERT_EQ(flagged_nodes(), (Nodes{4, 6}));
  // Node 4's call: the held line is of node 6, so node 6 is cleared.
  EXPECT_EQ(feed({"(04) 2400 BAUD CALL"}), (Lines{"(06) Ghost Task", "(04) 2400 BAUD CALL"}));
  EXPECT_EQ(flagged_nodes(), Nodes{4});
  // The held line is now node 4's: the next call clears node 4.
  EXPECT_EQ(feed({"(09) 1200 BAUD CALL"}), (Lines{"(04) 2400 BAUD CALL", "(09) 1200 BAUD CALL"}));
  EXPECT_EQ(flagged_nodes(), Nodes{});
}

TEST_F(EventFilterTest, GhostTaskWithBaudCallIsABaudCall) {
  feed({"(03) Ring"});
  EXPECT_EQ(feed({"(03) Ghost Task BAUD CALL"}), (Lines{"(03) Ring", "(03) Ghost Task BAUD CALL"}));
  EXPECT_EQ(flagged_nodes(), Nodes{});
}

// When a line holds two keywords, the earlier one in the keyword table counts. Download comes
// before the log-off, so the line is dropped as a plain keyword line and the session goes on.
TEST_F(EventFilterTest, DownloadWithLoggedOffIsADownload) {
  feed({"(03) Event due", "(03) Ghost Task"});
  EXPECT_EQ(feed({"(03) Logged off at 9 after Download"}), Lines{});
  EXPECT_EQ(flagged_nodes(), Nodes{3});  // not cleared
}

TEST_F(EventFilterTest, LoggedOffOfAClearNodeIsWrittenAndStaysClear) {
  EXPECT_EQ(feed({"(07) Logged off at 04:12"}), Lines{"(07) Logged off at 04:12"});
  EXPECT_EQ(flagged_nodes(), Nodes{});
}

// Node 64 is the last with a flag; it must be set, drop lines and be cleared like the others.
TEST_F(EventFilterTest, NodeSixtyFourHasAFlag) {
  feed({"(64) Event due", "(64) Ghost Task"});
  EXPECT_EQ(flagged_nodes(), Nodes{64});
  EXPECT_EQ(feed({"(64) Download x", "(64) Logged off at 1"}), Lines{});
  EXPECT_EQ(flagged_nodes(), Nodes{});
}

TEST_F(EventFilterTest, NodesOutsideTheTableHaveNoFlag) {
  for (const std::string_view node : {"(65)", "(99)", "(-1)", "(-9)"}) {
    const std::string held = std::string(node) + " Event due";
    const std::string keyword_line = std::string(node) + " Download x";
    const std::string logged_off = std::string(node) + " Logged off at 1";
    // The held line names the node outside the range, so this Ghost Task sets nothing, and node 1,
    // which it names itself, stays clear too.
    EXPECT_EQ(feed({held, "(01) Ghost Task"}), Lines{}) << node;
    EXPECT_EQ(flagged_nodes(), Nodes{}) << node;
    EXPECT_EQ(feed({keyword_line, logged_off}), (Lines{keyword_line, logged_off})) << node;
    EXPECT_EQ(filter_.ghost_flag(65), 0);
    EXPECT_EQ(filter_.ghost_flag(-1), 0);
  }
  // Clearing such a node through a call leaves the real flags alone.
  feed({"(05) Event due", "(05) Ghost Task", "(70) Ring"});
  EXPECT_EQ(feed({"(70) BAUD CALL"}), (Lines{"(70) Ring", "(70) BAUD CALL"}));
  EXPECT_EQ(flagged_nodes(), Nodes{5});
}

// The count and the progress come before the node number is read, while writing, clearing and
// holding come after it. So the failed line is counted as the fourth and shown, yet node 5 keeps
// its flag and "(03) Ring" is still held.
TEST_F(EventFilterTest, UnreadableNodeNumberEndsTheLineAfterItsProgress) {
  feed({"(05) Event due", "(05) Ghost Task", "(03) Ring"});
  const std::size_t shown_before = console_.stream_bytes().size();
  EXPECT_EQ(test::fatal_number([&] { filter_.process_line("(.%) BAUD CALL", console_, out_); }),
            err::kTypeMismatch);
  EXPECT_EQ(out_.lines, Lines{});
  EXPECT_EQ(filter_.held_line(), "(03) Ring");
  EXPECT_EQ(filter_.line_count(), 4);
  EXPECT_EQ(flagged_nodes(), Nodes{5});
  const std::string_view shown = console_.stream_bytes().substr(shown_before);
  EXPECT_EQ(shown, " 4 \r\n" + std::string(73, ' ') + "\r\n(.%) BAUD CALL\r\n");
}

TEST_F(EventFilterTest, ProgressShowsCountBlanksAndLineForEveryLine) {
  feed({"(01) Ring"});
  const std::string blanks(73, ' ');
  EXPECT_EQ(console_.stream_bytes(), " 1 \r\n" + blanks + "\r\n(01) Ring\r\n");
  feed({"", "(01) Download x"});
  EXPECT_EQ(console_.stream_bytes(),
            " 1 \r\n" + blanks + "\r\n(01) Ring\r\n" +  //
                " 2 \r\n" + blanks + "\r\n\r\n" +       //
                " 3 \r\n" + blanks + "\r\n(01) Download x\r\n");
  EXPECT_EQ(filter_.line_count(), 3);
}

TEST(EventFilterDisplay, CountOnRowThreeLineOnRowFour) {
  Console console(80, 25, /*stream_mode=*/false);
  EventFilter filter;
  CollectedLines out;
  const std::string long_line(79, 'x');
  filter.process_line(long_line, console, out);
  filter.process_line("(02) Ring", console, out);
  const Screen& screen = console.screen();
  EXPECT_EQ(screen.row_text(3).substr(69, 3), " 2 ");
  // The text starts in column 2, so the 79 x's reach column 80. The 73 blanks then wipe columns 2
  // to 74, which leaves six x's in columns 75 to 80 beside the shorter new line.
  EXPECT_EQ(screen.row_text(4), " (02) Ring" + std::string(64, ' ') + std::string(6, 'x'));
  EXPECT_EQ(console.cursor_row(), 5U);
  EXPECT_EQ(console.cursor_column(), 1U);
}

TEST_F(EventFilterTest, HeldLineIsAnOwnCopy) {
  std::string buffer = "(01) Ring";
  filter_.process_line(buffer, console_, out_);
  buffer.assign("(01) Something else entirely");
  EXPECT_EQ(feed({"(01) BAUD CALL"}), (Lines{"(01) Ring", "(01) BAUD CALL"}));
}

// Held as a view of the lines' buffer, the held line is copied when the
// buffer is about to be reused, and written from the copy after it.
TEST_F(EventFilterTest, HeldViewIsCopiedBeforeItsBufferIsReused) {
  // From here on the filter may hold a view into the caller's buffer, so before_reuse must be
  // called before that buffer changes. The literals given to feed outlive the test and need no
  // such call.
  LineKeeper& keeper = filter_.hold_views();
  std::string buffer = "(01) Ring";
  filter_.process_line(buffer, console_, out_);
  EXPECT_EQ(filter_.held_line().data(), buffer.data());  // not copied yet
  keeper.before_reuse();
  buffer.assign("(01) Something else entirely");
  EXPECT_EQ(filter_.held_line(), "(01) Ring");
  EXPECT_EQ(feed({"(01) BAUD CALL"}), (Lines{"(01) Ring", "(01) BAUD CALL"}));
  // Told twice, or with the copy already held, it keeps the same line.
  std::string longest(32766, 'a');
  filter_.process_line(longest, console_, out_);
  keeper.before_reuse();
  keeper.before_reuse();
  longest.assign("(01) x");
  EXPECT_EQ(filter_.held_line(), std::string(32766, 'a'));
}

TEST_F(EventFilterTest, LongestLineIsHeldWhole) {
  std::string longest(32766, 'a');  // the longest event line
  longest.replace(0, 5, "(12) ");
  // The keyword begins nine bytes before the end, so the line is written only if the search
  // reaches the tail of all 32766 bytes.
  longest.replace(longest.size() - 9, 9, "Read x yz");
  EXPECT_EQ(feed({longest}), Lines{longest});
  EXPECT_EQ(filter_.held_line(), longest);
  EXPECT_EQ(feed({"(12) BAUD CALL"}), (Lines{longest, "(12) BAUD CALL"}));
}

// The progress's places on a console that lacks them, in each way of
// showing: the count's column (70) and the line's row (4) are refused with
// 5 before anything of the line is kept, whether the texts are shown,
// streamed or thrown away.
struct ConsoleCase {
  const char* name;
  unsigned width;
  unsigned height;
  bool stream_mode;
  // Set only together with stream_mode in the cases below, as it is the stream that is thrown
  // away.
  bool discarded;
};

void PrintTo(const ConsoleCase& c, std::ostream* os) {
  *os << c.width << " x " << c.height << (c.stream_mode ? ", stream" : ", display")
      << (c.discarded ? " thrown away" : "");
}

class ProgressOnAConsole : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ProgressOnAConsole, RefusedPlaceEndsTheLineBeforeItIsKept) {
  Console console(GetParam().width, GetParam().height, GetParam().stream_mode);
  if (GetParam().discarded) console.discard_stream();
  EventFilter filter;
  CollectedLines out;
  // Column 70 and row 4 must both exist; a width of 69 or a height of 3 misses by one.
  if (GetParam().width >= 70 && GetParam().height >= 4) {
    filter.process_line("(01) Download x", console, out);
    EXPECT_EQ(out.lines, Lines{"(01) Download x"});
    // On the display the cursor moves on to the start of row 5 after the text. Streamed, it stays
    // at row 4, column 2, where the text was placed.
    EXPECT_EQ(console.cursor_row(), GetParam().stream_mode ? 4U : 5U);
    EXPECT_EQ(console.cursor_column(), GetParam().stream_mode ? 2U : 1U);
    return;
  }
  EXPECT_EQ(test::fatal_number([&] { filter.process_line("(01) Download x", console, out); }),
            err::kIllegalFunctionCall);
  EXPECT_EQ(out.lines, Lines{});
  // The held line is still the initial empty one, which shows that the refusal came before the
  // line was stored.
  EXPECT_EQ(filter.held_line(), "");
}

INSTANTIATE_TEST_SUITE_P(Consoles, ProgressOnAConsole,
                         ::testing::Values(ConsoleCase{"NarrowShown", 69, 25, false, false},
                                           ConsoleCase{"NarrowStreamed", 69, 25, true, false},
                                           ConsoleCase{"NarrowDiscarded", 69, 25, true, true},
                                           ConsoleCase{"ShortShown", 80, 3, false, false},
                                           ConsoleCase{"ShortStreamed", 80, 3, true, false},
                                           ConsoleCase{"ShortDiscarded", 80, 3, true, true},
                                           ConsoleCase{"WholeShown", 80, 25, false, false},
                                           ConsoleCase{"WholeStreamed", 80, 25, true, false},
                                           ConsoleCase{"WholeDiscarded", 80, 25, true, true}),
                         [](const ::testing::TestParamInfo<ConsoleCase>& info) {
                           // GoogleTest makes this part of the test's name, so each case name must
                           // be unique and free of spaces and punctuation.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tarnwick
