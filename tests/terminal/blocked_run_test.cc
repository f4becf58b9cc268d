// What the terminal shows while the program waits for the file system: the
// output dayfile's open is held up for a while (strace delays it), as on a
// slow or remote disk.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_fixture.h"

namespace tarnwick::test {
namespace {

constexpr char kStrace[] = TARNWICK_STRACE_PATH;  // as configure found it

class BlockedRunTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    const std::string probe = std::string(kStrace) + " -qq -o /dev/null /bin/true 2>/dev/null";
    if (kStrace[0] == '\0' || std::system(probe.c_str()) != 0) {
      GTEST_SKIP() << "strace is missing or may not trace here (install strace): "
                   << "it holds up the output's open";
    }
  }
};

// The program, started through a script that holds up every open of the
// named file by a second and a half.
class DelayedOpen {
 public:
  DelayedOpen(const TempFolder& folder, const std::string& file) {
    const std::string script = (folder / "delayed.sh").string();
    // A sanitized build's leak check cannot work under a tracer.
    write_file(script,
               "#!/bin/sh\n"
               "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
               "exec " +
                   std::string(kStrace) + " -qq -f -o /dev/null -e trace=openat -P '" + file +
                   "' -e inject=openat:delay_enter=1500000 '" + program_path() + "' \"$@\"\n");
    ::chmod(script.c_str(), 0755);
    const char* old = std::getenv("TARNWICK_BIN");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    ::setenv("TARNWICK_BIN", script.c_str(), 1);
  }
  ~DelayedOpen() {
    if (had_old_) {
      ::setenv("TARNWICK_BIN", old_.c_str(), 1);
    } else {
      ::unsetenv("TARNWICK_BIN");
    }
  }
  DelayedOpen(const DelayedOpen&) = delete;
  DelayedOpen& operator=(const DelayedOpen&) = delete;

 private:
  bool had_old_ = false;
  std::string old_;
};

// The title is shown before the dayfiles are opened, as it was on the PC,
// however long the opening then takes: the frame pacing must not hold it
// back while the run waits in the open.
TEST_F(BlockedRunTest, TitleIsShownWhileTheOutputIsBeingOpened) {
  write_file(folder_ / "DAYFILE.LST", sample_dayfile());
  // An existing output, opened by its path (a new one is made relative to
  // its folder's descriptor, an open that names no path).
  const std::string output = (folder_ / "OUT.LST").string();
  write_file(output, "old content\r\n");
  std::optional<TmuxPane> pane;
  {
    DelayedOpen delayed(folder_, output);
    pane.emplace(folder_.path(), std::vector<std::string>{"DAYFILE.LST", "OUT.LST"});
  }
  ASSERT_TRUE(start_run(*pane));
  const bool titled = pane->wait_for_text(3, 1, "Tarnwick", std::chrono::milliseconds(1200));
  EXPECT_FALSE(pane->exit_code().has_value());
  EXPECT_FALSE(pane->state().cursor_visible);
  EXPECT_EQ(pane->wait_for_exit(), 0);
  EXPECT_TRUE(titled);
  EXPECT_EQ(read_file(output), sample_output());
}

}  // namespace
}  // namespace tarnwick::test
