#include "console/console.h"

#include <array>
#include <limits>

#include "base/contract.h"
#include "base/fatal_error.h"
#include "base/low_byte_scan.h"
#include "console/count_text.h"
#include "internal/pacer.h"
#include "internal/stream_sink.h"
#include "internal/terminal_display.h"
#include "internal/terminal_session.h"

namespace tarnwick {

namespace {

// The bytes that act on the display instead of being placed as characters.
constexpr std::array<bool, 256> make_control_table() {
  std::array<bool, 256> table{};
  for (unsigned char byte : {0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F}) {
    table[byte] = true;
  }
  return table;
}
constexpr std::array<bool, 256> kControl = make_control_table();

constexpr unsigned kTicksPerClockRead = 64;

bool is_control(char byte) { return kControl[static_cast<unsigned char>(byte)]; }
bool is_line_break(char byte) { return byte == '\r' || byte == '\n'; }

unsigned advanced(unsigned column, std::size_t count) {
  constexpr unsigned kMax = ~0u;
  return count > kMax - column ? kMax : column + static_cast<unsigned>(count);
}

unsigned checked_height(unsigned height) {
  TARNWICK_ASSERT(height >= 2, "console needs at least 2 rows");
  return height;
}

}  // namespace

Console::Console(unsigned width, unsigned height, bool stream_mode)
    : width_(width),
      height_(checked_height(height)),
      stream_mode_(stream_mode),
      screen_(width, height),
      stream_(std::make_unique<StreamSink>()),
      pacer_(std::make_unique<Pacer>()) {
  choose_progress_way();
}

Console::~Console() {
  try {
    finish_console();
  } catch (...) {
    // Nothing can be reported while the console goes away.
  }
}

void Console::attach_display(std::unique_ptr<TerminalDisplay> display) {
  display_ = std::move(display);
}

void Console::attach_stream(int fd, bool safe_for_terminal) {
  stream_ = std::make_unique<StreamSink>(fd, safe_for_terminal);
  choose_progress_way();
}

void Console::attach_session(std::unique_ptr<TerminalSession> session) {
  session_ = std::move(session);
}

void Console::set_frame_interval(std::int64_t interval_ns) { *pacer_ = Pacer(interval_ns); }

bool Console::stream_mode() const { return stream_mode_; }
unsigned Console::width() const { return width_; }
unsigned Console::height() const { return height_; }
unsigned Console::cursor_row() const { return cursor_row_; }
unsigned Console::cursor_column() const { return cursor_column_; }
std::string_view Console::stream_bytes() const { return stream_->collected(); }

void Console::clear_screen() {
  settle();
  screen_.clear();
  cursor_row_ = 1;
  cursor_column_ = 1;
}

void Console::refuse_place() { fatal_error(err::kIllegalFunctionCall); }

void Console::form_text(std::string_view text) {
  fit(text.size());
  write_text(text);
}

void Console::form_line(std::string_view text) {
  // Most texts hold no byte below 0x20: they go to the stream whole, in one
  // pass that checks and copies them, or on the display, when they fit in
  // the rest of the row, into it, once a look at them has found no such
  // byte. That is what the general way below does with them; a text that
  // holds such a byte goes that way (anything the stream's pass had copied
  // lies past what its buffer holds).
  if (stream_mode_) {
    fit(text.size());
    if (stream_->put_plain_line(text)) {
      stream_column_ = 1;
      return;
    }
  } else if (text.size() <= width_ + 1 - cursor_column_) {
    settle();
    char* const cells = reinterpret_cast<char*>(screen_.row(cursor_row_)) + (cursor_column_ - 1);
    if (copy_plain(cells, text.data(), text.size())) {
      cursor_column_ += static_cast<unsigned>(text.size());
      screen_line_end();
      return;
    }
  }
  form_text(text);
  line_end();
}

// A text without bytes below 0x20 is what form_line makes of it: whole into
// the row or the stream when it can, else by the general way, where it
// holds nothing that acts.
void Console::form_plain_line(std::string_view text) {
  if (stream_mode_) {
    fit(text.size());
    if (!stream_->put_known_plain_line(text)) {
      stream_->put_text(text);
      stream_->put_line_end();
    }
    stream_column_ = 1;
    return;
  }
  if (text.size() <= width_ + 1 - cursor_column_) {
    put_in_row(text);
    screen_line_end();
    return;
  }
  fit(text.size());
  write_plain(text);
  line_end();
}

void Console::form_count(std::int32_t value) {
  const CountText& count = counts_.of(value);
  if (stream_mode_) {
    fit(count.length);
    if (!stream_->put_short_line(count.bytes, count.length)) {
      stream_->put_text(count.view());
      stream_->put_line_end();
    }
    stream_column_ = 1;
    return;
  }
  if (count.length <= width_ + 1 - cursor_column_) {
    put_in_row(count.view());
    screen_line_end();
    return;
  }
  fit(count.length);
  write_plain(count.view());
  line_end();
}

// The way of a progress at the layout's places, for the console's mode and
// size. On the display it needs both line ends to stay above the last row
// of the scrolling area, the count's text to fit in its row (up to
// count_limit_) and the blanks in theirs.
void Console::choose_progress_way() {
  progress_way_ = ProgressWay::kGeneral;
  if (!holds(layout::kCountRow, layout::kCountColumn) ||
      !holds(layout::kLineRow, layout::kLineColumn)) {
    return;
  }
  if (stream_mode_) {
    progress_way_ = discard_ ? ProgressWay::kDiscard : ProgressWay::kStream;
    return;
  }
  static_assert(layout::kCountRow != layout::kLineRow, "the count and the line have rows apart");
  const unsigned count_room = width_ + 1 - layout::kCountColumn;  // at least 1: the place holds
  line_room_ = width_ + 1 - layout::kLineColumn;
  if (static_cast<unsigned>(layout::kCountRow) + 1 >= height_ ||
      static_cast<unsigned>(layout::kLineRow) + 1 >= height_ || count_room < 3 ||
      line_room_ < layout::kLineBlanks.size()) {
    return;
  }
  // Sign, digits, blank: up to count_room - 2 digits.
  std::uint64_t limit = 9;
  for (unsigned digits = 1; digits < count_room - 2 && limit < 0x7FFFFFFF; ++digits) {
    limit = limit * 10 + 9;
  }
  count_limit_ = static_cast<std::uint32_t>(limit < 0x7FFFFFFF ? limit : 0x7FFFFFFF);
  progress_way_ = ProgressWay::kScreen;
}

void Console::place_count() const {
  const CountText text = count_text(count_to_place_);
  count_to_place_ = kNoCount;
  screen_.put(layout::kCountRow, layout::kCountColumn, text.bytes, text.length);
}

// The progress on the display, as its steps would make it: the count's
// text is left for settle, which puts it where it fits; the blanks go into
// the line's row, then the line over them when it holds no byte below 0x20
// and fits. False otherwise: the general way then puts all three in again,
// the blanks over what the line's copy put in.
bool Console::put_progress_in_rows(std::int32_t count, std::string_view line) {
  constexpr std::string_view blanks = layout::kLineBlanks;
  // A count below the one waiting could leave a digit of that one
  // uncovered: the general way puts it in first. So it does a line of
  // fewer than sixteen bytes or more than 96, which a dayfile hardly has,
  // so that this way needs no registers for a short copy or a loop.
  if (static_cast<std::uint32_t>(count) > count_limit_ || count < count_to_place_ ||
      line.size() - 16 > 96 - 16) {
    return false;
  }
  char* const cells =
      reinterpret_cast<char*>(screen_.row(layout::kLineRow)) + (layout::kLineColumn - 1);
  if (line.size() <= blanks.size()) {
    // Only the blanks' cells that the line leaves: their last 32 for a line
    // of 41 bytes or more, as most are, else all of them.
    constexpr std::size_t kTail = 32;
    if (line.size() >= blanks.size() - kTail) {
      copy_text(cells + (blanks.size() - kTail), blanks.data() + (blanks.size() - kTail), kTail);
    } else {
      copy_text(cells, blanks.data(), blanks.size());
    }
    if (!copy_checked(cells, line.data(), line.size())) return false;
  } else if (line.size() <= line_room_ && is_plain(line.data(), line.size())) {
    copy_text(cells, line.data(), line.size());  // over all the blanks' cells
  } else {
    return false;
  }
  count_to_place_ = count;
  set_cursor({layout::kLineRow + 1, 1});
  return true;
}

// The quick ways make no call of their own: what they cannot take goes on
// to the general way by a jump, so that they keep few registers.
void Console::stream_progress(std::int32_t count, std::string_view line) {
  // A line of fewer than sixteen bytes or more than 96, which a dayfile
  // hardly has, goes the general way: the quick one then needs no registers
  // for a short copy or a loop.
  if (stream_column_ == 1 && line.size() - 16 <= 96 - 16) {
    const CountText* const text = counts_.next(count);
    if (text != nullptr &&
        stream_->put_three_lines(text->bytes, text->length, layout::kLineBlanks, line)) {
      set_cursor({layout::kLineRow, layout::kLineColumn});
      return;
    }
  }
  form_layout_progress(count, line);
}

void Console::screen_progress(std::int32_t count, std::string_view line) {
  if (!put_progress_in_rows(count, line)) form_layout_progress(count, line);
}

void Console::form_layout_progress(std::int32_t count, std::string_view line) {
  form_progress({{layout::kCountRow, layout::kCountColumn},
                 count,
                 {layout::kLineRow, layout::kLineColumn},
                 layout::kLineBlanks,
                 line});
}

// On a discarded stream only the places are checked and the cursor set.
// When both places are on the screen: on a stream in column 1, as after
// every line end, the three texts are three lines of the stream, put in at
// once when the line holds no byte below 0x20 and they fit with room to
// spare. Else each is formed in turn.
void Console::form_progress(const Progress& progress) {
  const auto [count_at, count, line_at, blanks, line] = progress;
  if (discarded()) {
    locate(count_at.row, count_at.column);
    locate(line_at.row, line_at.column);
    return;
  }
  if (stream_mode_ && stream_column_ == 1 && holds(count_at.row, count_at.column) &&
      holds(line_at.row, line_at.column)) {
    const CountText& text = counts_.of(count);
    if (stream_->put_three_lines(text.bytes, text.length, blanks, line)) {
      set_cursor(line_at);
      return;
    }
  }
  locate(count_at.row, count_at.column);
  form_count(count);
  locate(line_at.row, line_at.column);
  form_plain_line(blanks);
  locate(line_at.row, line_at.column);
  form_line(line);
}

// The clock is read every kTicksPerClockRead ticks (the first one
// included): often enough that a frame that is due is drawn within a
// fraction of a millisecond, rarely enough that reading it costs nothing.
void Console::tick_by_the_clock() {
  ticks_to_clock_ = kTicksPerClockRead;
  if (display_) {
    if (pacer_->due(monotonic_coarse_ns())) {
      draw_now();
    }
  } else if (stream_mode_ && stream_->pending() > 0) {
    if (pacer_->due(monotonic_coarse_ns())) {
      stream_->flush();
    }
  } else if (discarded()) {
    // Nothing is formed any more, so an empty buffer stays empty: the clock
    // need not be read again.
    ticks_to_clock_ = std::numeric_limits<unsigned>::max();
  }
}

void Console::flush() {
  if (display_) {
    draw_now();
    pacer_->mark(monotonic_coarse_ns());
  }
  stream_->flush();
}

void Console::finish_console() {
  if (finished_) {
    return;
  }
  finished_ = true;
  settle();
  if (display_) {
    const unsigned column = cursor_column_ > width_ ? width_ : cursor_column_;
    display_->finish(screen_, bell_pending_, cursor_row_, column);
    bell_pending_ = false;
  }
  stream_->flush();
  if (session_) {
    session_->finish();
  }
}

void Console::write_text(std::string_view text) {
  if (stream_mode_) {
    write_stream(text);
  } else {
    write_display(text);
  }
}

// A text whose bytes are all characters: a count text, which has no byte
// below 0x20, or a raw text, whose control bytes neither act on the screen
// nor break the stream's line.
void Console::write_plain(std::string_view text) {
  if (stream_mode_) {
    stream_->put_text(text);
    stream_column_ = advanced(stream_column_, text.size());
  } else {
    place(text.data(), text.size());
  }
}

// Runs of characters are placed whole; the rare control bytes one by one.
// (write_stream walks a text the same way, with the stream's own steps:
// written twice on purpose, so that each mode's loop stands plain.)
void Console::write_display(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* run_end = find_low_byte_if(p, end, is_control);
    if (run_end > p) {
      place(p, static_cast<std::size_t>(run_end - p));
    }
    if (run_end < end) {
      control(static_cast<unsigned char>(*run_end));
      ++run_end;
    }
    p = run_end;
  }
}

// The bytes go out unchanged, except that a CR or LF in the text is a line
// end (CR LF) of the stream, after which the stream is in column 1 again.
void Console::write_stream(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* run_end = find_low_byte_if(p, end, is_line_break);
    if (run_end > p) {
      const auto count = static_cast<std::size_t>(run_end - p);
      stream_->put_text(std::string_view(p, count));
      stream_column_ = advanced(stream_column_, count);
    }
    if (run_end < end) {
      stream_->put_line_end();
      stream_column_ = 1;
      ++run_end;
    }
    p = run_end;
  }
}

// Characters at the cursor, wrapping to the next row once the row is full.
void Console::place(const char* bytes, std::size_t count) {
  settle();
  while (count > 0) {
    if (cursor_column_ == width_ + 1) {
      screen_line_end();
    }
    const std::size_t room = width_ + 1 - cursor_column_;
    const std::size_t n = count < room ? count : room;
    screen_.put(cursor_row_, cursor_column_, bytes, n);
    cursor_column_ += static_cast<unsigned>(n);
    bytes += n;
    count -= n;
  }
}

void Console::place_blank() { place(" ", 1); }

// The line end from the last row of the scrolling area or the bottom row.
void Console::screen_line_end_at_bottom() {
  settle();
  cursor_row_ = height_ - 1;
  screen_.scroll_up(1, height_ - 1);
}

// CR LF on the stream, or the screen's line end.
void Console::line_end() {
  if (stream_mode_) {
    stream_->put_line_end();
    stream_column_ = 1;
  } else {
    screen_line_end();
  }
}

// The control bytes on the screen. The console fuzz target's model
// (fuzz/console_fuzz.cc) writes these rules again on purpose, so that each
// checks the other.
void Console::control(unsigned char byte) {
  switch (byte) {
    case 0x07:
      bell_pending_ = true;
      break;
    case 0x09:
      do {
        place_blank();
      } while ((cursor_column_ - 1) % 8 != 0 && cursor_column_ != width_ + 1);
      break;
    case 0x0A:
    case 0x0D:
      screen_line_end();
      break;
    case 0x0B:
      cursor_row_ = 1;
      cursor_column_ = 1;
      break;
    case 0x0C:
      clear_screen();
      break;
    case 0x1C:
      if (cursor_column_ < width_) {
        ++cursor_column_;
      } else if (cursor_row_ <= height_ - 2) {
        ++cursor_row_;
        cursor_column_ = 1;
      }
      break;
    case 0x1D:
      if (cursor_column_ > 1) {
        --cursor_column_;
      } else if (cursor_row_ >= 2 && cursor_row_ <= height_ - 1) {
        --cursor_row_;
        cursor_column_ = width_;
      }
      break;
    case 0x1E:
      if (cursor_row_ != 1 && cursor_row_ != height_) {
        --cursor_row_;
      }
      break;
    case 0x1F:
      if (cursor_row_ != height_ - 1 && cursor_row_ != height_) {
        ++cursor_row_;
      }
      break;
    default:
      break;
  }
}

void Console::draw_now() {
  settle();
  display_->draw(screen_, bell_pending_, cursor_row_, cursor_column_);
  bell_pending_ = false;
}

}  // namespace tarnwick
