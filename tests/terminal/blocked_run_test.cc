// What the terminal shows while the program waits for the file system: the
// output dayfile is a FIFO without a reader, so creating it waits until the
// test opens the reading end.
#include <string>

#include <gtest/gtest.h>

#include "terminal/output_fifo.h"
#include "terminal/terminal_fixture.h"

namespace tarnwick::test {
namespace {

class BlockedRunTest : public TerminalTest {};

// The title is shown before the dayfiles are opened, as it was on the PC,
// however long the opening then takes: the frame pacing must not hold it
// back while the run waits in the open.
TEST_F(BlockedRunTest, TitleIsShownWhileTheOutputIsBeingOpened) {
  write_file(folder_ / "DAYFILE.LST", sample_dayfile());
  OutputFifo fifo(folder_ / "OUT.LST", false);
  ASSERT_TRUE(fifo.made());
  TmuxPane pane(folder_.path(), {"DAYFILE.LST", "OUT.LST"});
  ASSERT_TRUE(start_run(pane));

  const bool titled = pane.wait_for_text(3, 1, "Tarnwick", std::chrono::seconds(3));
  EXPECT_FALSE(pane.exit_code().has_value());
  EXPECT_FALSE(pane.state().cursor_visible);
  fifo.open_reader();
  ASSERT_TRUE(fifo.ok());
  ASSERT_TRUE(fifo.read_first());
  EXPECT_EQ(fifo.read_all(), sample_output());
  EXPECT_EQ(pane.wait_for_exit(), 0);
  EXPECT_TRUE(titled);
}

}  // namespace
}  // namespace tarnwick::test
