// The Console: the program's text screen of W x H cells, its cursor, the fit
// rule, wrapping, line ends, scrolling and the count text; or, in stream mode,
// the same texts as a plain stream on standard output.
//
// The Console is the model and the writer. It knows nothing of terminals: in
// display mode it updates its Screen and, when a Display is attached, gives it
// the chance to draw (the Display paces itself). In stream mode it appends to a
// StreamSink, which writes to a file descriptor or collects into a string.
#pragma once

#include <cstdint>
#include <string_view>

// (the helper that builds the console fills in the includes and members)

namespace tarnwick {

class Console {
 public:
  // A console of width x height cells. stream_mode: texts go to the stream
  // instead of the screen.
  Console(unsigned width, unsigned height, bool stream_mode);

  // Operations used by the rest of the program.
  void clear_screen();
  void locate(int row, int column);  // FatalError{5} when outside the screen
  void print_text(std::string_view text);
  void print_line(std::string_view text);
  void print_count(std::int32_t value);

  // For the fatal-error report and the key prompt: a line end, and text
  // written at the cursor with neither the fit rule nor control bytes.
  void raw_line_end();
  void raw_text(std::string_view text);

  // A point where the screen is complete (Run control calls it once per
  // event line): the display draws a frame when one is due, at most about 30
  // a second; the stream writes out its buffer on the same pace.
  void tick();

  // Bring the outside up to date now: the display's frame is drawn, the
  // stream's buffer is written out. Used before waiting for a key.
  void flush();

  // Once, at the end of the run: final frame, attributes reset, cursor shown
  // at the console's cursor position. The screen keeps its content.
  void finish_console();

  bool stream_mode() const;
  unsigned width() const;
  unsigned height() const;
  unsigned cursor_row() const;
  unsigned cursor_column() const;
};

}  // namespace tarnwick
