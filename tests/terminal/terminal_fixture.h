// Shared pieces of the terminal tests: skipping when tmux is missing, the
// test's folder, dayfiles to run, and the 80 x 25 screen a test expects.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/tmux_pane.h"
#include "support/tmux_screen.h"
#include "terminal/output_fifo.h"

namespace tarnwick::test {

// A dayfile of these event lines, each ended by CR LF.
inline std::string dayfile(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (find_tmux().empty()) {
      GTEST_SKIP() << "tmux is not installed (not at " << TARNWICK_TMUX_PATH
                   << ", where configure found it): the terminal tests need it";
    }
  }

  // The program started in its pane: the pane set up, then the program let
  // go. False, the failure recorded, when either did not happen.
  static bool start_run(TmuxPane& pane) { return pane.ready() && pane.go(); }

  // The same, then the program's first bytes read from the FIFO it writes
  // to: it then stands in its main loop. False when it did not start (the
  // failure recorded) or wrote nothing.
  static bool start_run(TmuxPane& pane, OutputFifo& fifo) {
    return start_run(pane) && fifo.read_first();
  }

  // The program's whole run in its pane: started, then its end awaited. The
  // exit code, or -1, the failure recorded, when it did not start or end.
  static int run_to_exit(TmuxPane& pane,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    if (!start_run(pane)) return -1;
    return pane.wait_for_exit(timeout);
  }

  // The same, with the pane's state just before the program is let go put
  // into before.
  static int run_to_exit(TmuxPane& pane, PaneState& before,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    if (!pane.ready()) return -1;
    before = pane.state();
    if (!pane.go()) return -1;
    return pane.wait_for_exit(timeout);
  }

  // DAYFILE.LST in the test's folder, of these event lines.
  void write_dayfile(const std::vector<std::string>& lines) {
    write_file(folder_ / "DAYFILE.LST", dayfile(lines));
  }

  TempFolder folder_;
};

// A terminal as a test sets it up: TERM ("" for unset), the locale, and
// whether that locale speaks UTF-8.
struct TerminalKind {
  const char* term;
  const char* locale;
  bool utf8;
};

inline void PrintTo(const TerminalKind& kind, std::ostream* os) {
  *os << "TERM " << (*kind.term ? kind.term : "unset") << ", locale " << kind.locale
      << (kind.utf8 ? " (UTF-8)" : " (not UTF-8)");
}

// A pane on a terminal of that kind that keeps every byte sent to it.
inline PaneOptions keeping_bytes(const TerminalKind& kind) {
  PaneOptions options;
  options.term = kind.term;
  options.locale = kind.locale;
  options.keep_terminal_bytes = true;
  return options;
}

// The sample dayfile of the project.
inline std::string sample_dayfile() { return read_file(examples_path() + "/DAYFILE.LST"); }
inline std::string sample_output() { return read_file(examples_path() + "/DAYFILE.OUT"); }

// The sample's event lines, its closing Ctrl-Z taken off, copies times over.
inline std::string sample_copies(unsigned copies) {
  std::string one = sample_dayfile();
  while (!one.empty() && one.back() == '\x1a') one.pop_back();
  std::string out;
  out.reserve(one.size() * copies);
  for (unsigned i = 0; i < copies; ++i) out += one;
  return out;
}

// A line of `length` characters, none of them a blank, whose every column
// tells where it is: a letter for each block of ten, then the digits.
inline std::string ruler(std::size_t length, char first = 'a') {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    out += i % 10 == 0 ? static_cast<char>(first + (i / 10) % 26) : static_cast<char>('0' + i % 10);
  }
  return out;
}

// The screen a test expects: blanks, with texts put at their cells. Texts
// are UTF-8, one character a cell.
class ExpectedScreen {
 public:
  explicit ExpectedScreen(unsigned width = 80, unsigned height = 25)
      : width_(width), cells_(height, std::vector<std::string>(width, " ")) {}

  ExpectedScreen& put(unsigned row, unsigned column, std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      const auto lead = static_cast<unsigned char>(text[pos]);
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (row >= 1 && row <= cells_.size() && column >= 1 && column <= width_) {
        cells_[row - 1][column - 1] = std::string(text.substr(pos, length));
      }
      pos += length;
      ++column;
    }
    return *this;
  }

  // The rows as a terminal of width x height shows them, drawn from its
  // top-left: clipped where it is smaller, blank where it is larger.
  std::vector<std::string> rows(unsigned width, unsigned height) const {
    std::vector<std::string> out;
    for (unsigned r = 0; r < height; ++r) {
      std::string row;
      for (unsigned c = 0; c < width; ++c) {
        row += r < cells_.size() && c < width_ ? cells_[r][c] : " ";
      }
      out.push_back(row);
    }
    return out;
  }

  std::vector<std::string> rows() const {
    return rows(width_, static_cast<unsigned>(cells_.size()));
  }

 private:
  unsigned width_;
  std::vector<std::vector<std::string>> cells_;
};

// Checks the title of a screen and puts it into the expected screen at
// (row, 1).
inline void expect_title(const PaneScreen& screen, ExpectedScreen& expected, unsigned row = 3) {
  std::string title = screen.text(row, 1, 68);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  EXPECT_NE(title.find("Tarnwick"), std::string::npos) << "title: " << title;
  EXPECT_NE(title.find("1.0"), std::string::npos) << "title: " << title;
  expected.put(row, 1, title);
}

// The report line of a fatal error, with the address as shown on the screen
// (any two groups of four upper-case hexadecimal digits).
inline bool is_report(std::string_view shown, std::string_view text) {
  const std::string head = std::string(text) + " in line 0 of module TARNWICK at address ";
  if (!shown.starts_with(head)) return false;
  std::string_view address = shown.substr(head.size());
  while (address.ends_with(' ')) address.remove_suffix(1);
  if (address.size() != 9 || address[4] != ':') return false;
  for (std::size_t i = 0; i < 9; ++i) {
    if (i == 4) continue;
    const char ch = address[i];
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'))) return false;
  }
  return true;
}

// Waits until the program, at its key prompt, waits for the key: blocked
// reading the keyboard after the pause. Where the system does not tell where
// a process waits, it waits out the pause instead (500 ms, twice over).
inline bool wait_for_key_wait(TmuxPane& pane) {
  if (pane.syscalls_visible()) return pane.wait_until_reading_keyboard();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return true;
}

// The 17 lines of the usage screen, written out again on purpose: the tests
// hold the program to these texts instead of taking them from run/internal/usage.cc.
inline const std::vector<std::string>& usage_lines() {
  static const std::vector<std::string> lines = {
      "Tarnwick will process a TBBS 2.2m dayfile to remove all Ghost Events",
      "found in the DAYFILE.LST file.",
      "",
      "To use 'Tarnwick', specify the infile name and the outfile name.",
      "The infile name is the dayfile to be processed. The outfile name",
      "is the processed output dayfile. The order of specified names is ",
      "important.If no output file is specified, the default DAYFILE.OUT",
      "is used.",
      "",
      "Example use:",
      "TARNWICK DAYFILE.LST [TARNWICK.LST]",
      "",
      "DAYFILE.LST is the input dayfile. TARNWICK.LST is the optional output",
      "processed dayfile name.",
      "",
      "(Misc: If no input file is found, DOS error exit level is 2",
      "If no file is specified for input, DOS error exit level is 1)",
  };
  return lines;
}

// The sample's screen at the end: the title, the count of its 147 lines, and
// "Done..." on row 4. Its one line of 76 characters leaves "rds" in columns
// 75 to 77, which neither the 73 blanks nor the closing texts reach.
// The screen after a complete run of `lines` event lines: the title, the
// last count from row 3 column 70 and "Done..." from row 4 column 2.
inline ExpectedScreen finished_run_screen(const PaneScreen& shown, unsigned long lines) {
  ExpectedScreen expected;
  expect_title(shown, expected);
  expected.put(3, 70, join({" ", std::to_string(lines), " "}));
  expected.put(4, 2, "Done...");
  return expected;
}

inline ExpectedScreen sample_final_screen(const PaneScreen& shown) {
  ExpectedScreen expected = finished_run_screen(shown, 147);
  expected.put(4, 75, "rds");
  return expected;
}

// A run that stops at its second event line: a line of 79 columns, then one
// whose node number cannot be read, "Type mismatch".
struct StoppedRun {
  std::string first = ruler(79);
  std::string stopper = "(.% a line whose node number cannot be read";

  std::string dayfile_bytes() const { return dayfile({first, stopper}); }

  // The screen at its key prompt, all but the report on row 6: the count 2,
  // the stopper on row 4 beside the first line's last columns, the prompt on
  // row 8.
  ExpectedScreen screen(const PaneScreen& shown) const {
    ExpectedScreen expected;
    expect_title(shown, expected);
    expected.put(3, 70, " 2 ");
    expected.put(4, 2, stopper);
    expected.put(4, 75, first.substr(73));
    expected.put(8, 1, "Hit any key to return to system");
    return expected;
  }
};

// After a complete run: the cursor shown under the closing message, at row 5
// column 1, and no row pushed into the terminal's scrollback.
inline void expect_cursor_below_closing(const PaneState& state) {
  EXPECT_EQ(state.cursor_row, 5u);
  EXPECT_EQ(state.cursor_column, 1u);
  EXPECT_TRUE(state.cursor_visible);
  EXPECT_EQ(state.scrolled_off, 0u) << "the terminal itself scrolled";
}

// The terminal as a run found it: its title and modes, the main screen (not
// the alternate one), the cursor shown.
inline void expect_terminal_kept(const PaneState& before, const PaneState& after) {
  EXPECT_EQ(after.title, before.title);
  EXPECT_EQ(after.modes, before.modes);
  EXPECT_FALSE(after.alternate_screen);
  EXPECT_TRUE(after.cursor_visible);
}

#define EXPECT_SCREEN(shown, expected_rows)                                           \
  EXPECT_EQ(::tarnwick::test::screen_difference((shown).rows(), (expected_rows)), "") \
      << (shown).dump()

}  // namespace tarnwick::test
