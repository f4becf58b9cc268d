// The Console: the program's text screen of W x H cells, its cursor, the fit
// rule, wrapping, line ends, scrolling and the count text; or, in stream mode,
// the same texts as a plain stream on standard output.
//
// The Console is the model and the writer. It knows nothing of terminals: in
// display mode it updates its Screen and, when a TerminalDisplay is attached,
// has it draw a frame at the paced points. In stream mode it appends to a
// StreamSink, which writes to a file descriptor or collects into a string.
//
// The print operations never write to the outside themselves (except that a
// full stream buffer is written out): drawing and stream write-out happen at
// tick(), flush() and finish_console().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "console/count_text.h"
#include "console/plain_text.h"
#include "console/screen.h"
#include "console/screen_layout.h"

namespace tarnwick {

// The console's own parts, which the other libraries do not see.
class Pacer;
class StreamSink;
class TerminalDisplay;
class TerminalSession;

class Console {
 public:
  // A console of width x height cells. stream_mode: texts go to the stream
  // instead of the screen. width >= 1 and height >= 2 (the scrolling area,
  // rows 1 to height - 1, is not empty): a contract (TARNWICK_ASSERT).
  // Nothing is attached: the screen is a model only, and stream bytes are
  // collected (stream_bytes()).
  Console(unsigned width, unsigned height, bool stream_mode);
  ~Console();

  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The outside, attached once by start_console.
  void attach_display(std::unique_ptr<TerminalDisplay> display);
  void attach_stream(int fd, bool safe_for_terminal);
  // Standard output that nobody can read (the null device): in stream mode
  // the texts are not formed at all. locate still checks its position.
  void discard_stream() {
    discard_ = true;
    choose_progress_way();
  }
  void attach_session(std::unique_ptr<TerminalSession> session);

  // The least time between two frames (or stream write-outs) at tick().
  void set_frame_interval(std::int64_t interval_ns);

  // Operations used by the rest of the program.
  void clear_screen();
  void locate(int row, int column) {  // FatalError{5} when outside the screen
    if (!holds(row, column)) refuse_place();
    cursor_row_ = static_cast<unsigned>(row);
    cursor_column_ = static_cast<unsigned>(column);
  }
  // Whether the texts are thrown away (a stream to the null device): then
  // nothing the print operations and raw texts are given is formed, and
  // only the cursor's places count.
  bool discards_texts() const { return discarded(); }
  // The print operations and the raw texts below form nothing when the
  // stream is discarded.
  void print_text(std::string_view text) {
    if (!discarded()) form_text(text);
  }
  void print_line(std::string_view text) {
    if (!discarded()) form_line(text);
  }
  // The same for a text known to hold no byte below 0x20: the same bytes
  // and screen, without a look at them.
  void print_line(PlainText text) {
    if (!discarded()) form_plain_line(text.view());
  }
  void print_count(std::int32_t value) {
    if (!discarded()) form_count(value);
  }

  // A place on the screen: a row and a column, counted from 1.
  struct Place {
    int row;
    int column;
  };
  // The progress of an event line: its count at count_at, then the blanks
  // and the line, both at line_at, each text ended by a line end. What
  // locate, print_count, locate, print_line(blanks), locate and
  // print_line(line) make in turn, in one step on a stream. On the display,
  // at the layout's places, the count's text goes into the screen when that
  // is next looked at, drawn or changed otherwise.
  void print_progress(Place count_at, std::int32_t count, Place line_at, PlainText blanks,
                      std::string_view line) {
    if (in_layout(count_at, line_at, blanks.view())) {
      // The discarded way runs straight on; the others pay for a call anyway.
      if (progress_way_ == ProgressWay::kDiscard) [[likely]] {
        set_cursor(line_at);  // both places were found on the screen when the way was chosen
        return;
      }
      if (progress_way_ == ProgressWay::kStream) {
        stream_progress(count, line);
        return;
      }
      if (progress_way_ == ProgressWay::kScreen) {
        screen_progress(count, line);
        return;
      }
    }
    form_progress({count_at, count, line_at, blanks.view(), line});
  }

  // For the fatal-error report and the key prompt: a line end, and text
  // written at the cursor with neither the fit rule nor control bytes.
  void raw_line_end() {
    if (!discarded()) line_end();
  }
  void raw_text(std::string_view text) {
    if (!discarded()) write_plain(text);
  }

  // A point where the screen is complete (Run control calls it once per
  // event line): the display draws a frame when one is due, at most about 30
  // a second; the stream writes out its buffer on the same pace.
  void tick() {
    if (--ticks_to_clock_ == 0) tick_by_the_clock();
  }

  // Bring the outside up to date now: the display's frame is drawn, the
  // stream's buffer is written out. Used before waiting for a key.
  void flush();

  // Once, at the end of the run: final frame, attributes reset, cursor shown
  // at the console's cursor position. The screen keeps its content. The
  // terminal's input modes are put back. Later calls do nothing.
  void finish_console();

  bool stream_mode() const;
  unsigned width() const;
  unsigned height() const;
  unsigned cursor_row() const;
  unsigned cursor_column() const;

  // For inspection (tests, the fatal report).
  unsigned stream_column() const { return stream_column_; }
  const Screen& screen() const {
    settle();
    return screen_;
  }
  std::string_view stream_bytes() const;
  bool bell_pending() const { return bell_pending_; }

 private:
  // How a progress at the layout's places goes, chosen when the console's
  // mode is: nothing formed (a discarded stream), three lines of the stream,
  // or into the display's rows with the count put in later (settle); else
  // the general way.
  enum class ProgressWay : unsigned char { kGeneral, kDiscard, kStream, kScreen };
  // The layout's own places and blanks, known by their address (one array,
  // kLineBlanksText): other text of the same size, even the same bytes,
  // goes the general way, which makes the same output, only slower.
  static bool in_layout(Place count_at, Place line_at, std::string_view blanks) {
    return count_at.row == layout::kCountRow && count_at.column == layout::kCountColumn &&
           line_at.row == layout::kLineRow && line_at.column == layout::kLineColumn &&
           blanks.data() == layout::kLineBlanks.data() &&
           blanks.size() == layout::kLineBlanks.size();
  }
  void choose_progress_way();
  // The progress in the layout, on the stream or the display: its quick
  // way when that can take it, else the general one.
  [[gnu::noinline]] void stream_progress(std::int32_t count, std::string_view line);
  [[gnu::noinline]] void screen_progress(std::int32_t count, std::string_view line);
  [[gnu::noinline]] void form_layout_progress(std::int32_t count, std::string_view line);
  bool put_progress_in_rows(std::int32_t count, std::string_view line);
  // The count of the last progress on the display goes into its place
  // only when the screen is looked at or changed otherwise: before that
  // every other line's count would cover it.
  static constexpr std::int32_t kNoCount = -1;
  void settle() const {
    if (count_to_place_ != kNoCount) place_count();
  }
  [[gnu::noinline]] void place_count() const;

  bool discarded() const { return discard_ && stream_mode_; }
  bool holds(int row, int column) const {
    return row >= 1 && static_cast<unsigned>(row) <= height_ && column >= 1 &&
           static_cast<unsigned>(column) <= width_;
  }
  void set_cursor(Place place) {  // a place that holds
    cursor_row_ = static_cast<unsigned>(place.row);
    cursor_column_ = static_cast<unsigned>(place.column);
  }
  [[noreturn]] static void refuse_place();
  void form_text(std::string_view text);
  void form_line(std::string_view text);
  void form_plain_line(std::string_view text);
  void form_count(std::int32_t value);
  // A progress as print_progress is given it, in one piece: passed to the
  // general way by its address, so that the run's loop, which holds that
  // call inline, pushes no arguments for it and needs no frame pointer,
  // which leaves the loop one register more.
  struct Progress {
    Place count_at;
    std::int32_t count;
    Place line_at;
    std::string_view blanks;
    std::string_view line;
  };
  [[gnu::noinline]] void form_progress(const Progress& progress);
  // The fit rule: a text of length bytes that does not fit in the rest of
  // the row, and does not start in column 1, starts after a line end.
  void fit(std::size_t length) {
    const unsigned column = stream_mode_ ? stream_column_ : cursor_column_;
    if (column != 1 && static_cast<std::uint64_t>(column) + length - 1 > width_) {
      line_end();
    }
  }
  void write_text(std::string_view text);
  void write_plain(std::string_view text);
  void write_display(std::string_view text);
  void write_stream(std::string_view text);
  // Characters at the cursor that fit in the rest of its row.
  [[gnu::always_inline]] void put_in_row(std::string_view text) {
    settle();
    screen_.put(cursor_row_, cursor_column_, text.data(), text.size());
    cursor_column_ += static_cast<unsigned>(text.size());
  }
  void place(const char* bytes, std::size_t count);
  void place_blank();
  // The screen's line end: column 1 of the next row; from the bottom row
  // the cursor first goes up to the last row of the scrolling area; on that
  // row the area (rows 1 to H - 1) scrolls up instead.
  void screen_line_end() {
    cursor_column_ = 1;
    if (cursor_row_ + 1 < height_) {  // above the last row of the scrolling area
      ++cursor_row_;
    } else {
      screen_line_end_at_bottom();
    }
  }
  void screen_line_end_at_bottom();
  // The line end of the current mode: CR LF on the stream, else the
  // screen's line end.
  void line_end();
  void control(unsigned char byte);
  [[gnu::noinline]] void tick_by_the_clock();
  void draw_now();

  unsigned width_;
  unsigned height_;
  bool stream_mode_;
  unsigned cursor_row_ = 1;
  unsigned cursor_column_ = 1;
  unsigned stream_column_ = 1;
  bool bell_pending_ = false;
  bool finished_ = false;
  bool discard_ = false;
  ProgressWay progress_way_ = ProgressWay::kGeneral;
  mutable Screen screen_;
  mutable std::int32_t count_to_place_ = kNoCount;  // >= 0: not yet in the screen
  std::uint32_t count_limit_ = 0;                   // the largest count whose text fits in its row
  std::size_t line_room_ = 0;  // the cells from the line's column to the row's end
  std::unique_ptr<StreamSink> stream_;
  CountTexts counts_;  // in place, not behind a pointer: it forms every line's count
  std::unique_ptr<Pacer> pacer_;
  unsigned ticks_to_clock_ = 1;  // ticks left until tick() reads the clock
  std::unique_ptr<TerminalDisplay> display_;
  std::unique_ptr<TerminalSession> session_;
};

}  // namespace tarnwick
