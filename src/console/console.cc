#include "console/console.h"

#include <array>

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
      pacer_(std::make_unique<Pacer>()) {}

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

// When both places are on the screen: on a stream in column 1, as after
// every line end, the three texts are three lines of the stream, put in at
// once when the line holds no byte below 0x20 and they fit with room to
// spare; on the display, when the count and the blanks fit in their rows,
// each text goes into its row as its own step would put it. Else each is
// formed in turn.
void Console::form_progress(Place count_at, std::int32_t count, Place line_at,
                            std::string_view blanks, std::string_view line) {
  if (holds(count_at.row, count_at.column) && holds(line_at.row, line_at.column)) {
    const CountText& text = counts_.of(count);
    if (stream_mode_) {
      if (stream_column_ == 1 && stream_->put_three_lines(text.bytes, text.length, blanks, line)) {
        set_cursor(line_at);
        return;
      }
    } else if (text.length <= width_ + 1 - static_cast<unsigned>(count_at.column) &&
               blanks.size() <= width_ + 1 - static_cast<unsigned>(line_at.column)) {
      set_cursor(count_at);
      put_in_row(text.view());
      screen_line_end();
      set_cursor(line_at);
      put_in_row(blanks);
      screen_line_end();
      set_cursor(line_at);
      if (line.size() <= width_ + 1 - cursor_column_ && is_plain(line.data(), line.size())) {
        put_in_row(line);  // as form_line puts it
        screen_line_end();
      } else {
        form_line(line);
      }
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
void Console::tick() {
  if (ticks_to_clock_ > 0) {
    --ticks_to_clock_;
    return;
  }
  ticks_to_clock_ = kTicksPerClockRead - 1;
  if (display_) {
    if (pacer_->due(monotonic_coarse_ns())) {
      draw_now();
    }
  } else if (stream_mode_ && stream_->pending() > 0) {
    if (pacer_->due(monotonic_coarse_ns())) {
      stream_->flush();
    }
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
  display_->draw(screen_, bell_pending_, cursor_row_, cursor_column_);
  bell_pending_ = false;
}

}  // namespace tarnwick
