// Where the stream mode's bytes go: a buffer written out to a file
// descriptor when full or when asked, or, with no descriptor, a string that
// collects everything (for the tests).
//
// Texts and line ends are given apart, so that a sink on a terminal can show
// every byte of a text as its plain glyph (ascii_glyph: outside 0x20..0x7E a
// '?'; no byte of a dayfile may act on the user's terminal) while the line
// ends stay CR LF. To a file or a pipe
// the bytes go unchanged.
//
// A failed write is passed over: the bytes it refused are dropped and the run
// goes on.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/low_byte_scan.h"

namespace tarnwick {

class StreamSink {
 public:
  static constexpr std::size_t kCapacity = std::size_t{64} * 1024;

  // Collects into memory; read with collected().
  StreamSink();
  // Writes to fd; safe_for_terminal: text bytes outside 0x20..0x7E become '?'.
  StreamSink(int fd, bool safe_for_terminal);

  StreamSink(const StreamSink&) = delete;
  StreamSink& operator=(const StreamSink&) = delete;

  void put_text(std::string_view text) {
    if (!safe_for_terminal_ && text.size() < room()) {
      copy_in(text.data(), text.size());
    } else {
      put_text_slowly(text);
    }
  }
  // The text and CR LF, when they leave room to spare in the buffer, the
  // sink is not on a terminal and the text has no byte below 0x20: one pass
  // that checks and copies. False, and nothing put, otherwise.
  bool put_plain_line(std::string_view text) {
    if (safe_for_terminal_ || text.size() + 2 >= room()) {
      return false;
    }
    char* const at = buffer_.get() + used_;
    if (!copy_checked(at, text.data(), text.size())) {
      return false;
    }
    at[text.size()] = '\r';
    at[text.size() + 1] = '\n';
    used_ += text.size() + 2;
    return true;
  }
  // A text known to hold no byte below 0x20, and CR LF, when they leave room
  // to spare and the sink is not on a terminal: one copy. False, and nothing
  // put, otherwise.
  bool put_known_plain_line(std::string_view text) {
    if (safe_for_terminal_ || text.size() + 2 >= room()) {
      return false;
    }
    char* const at = buffer_.get() + used_;
    copy_text(at, text.data(), text.size());
    at[text.size()] = '\r';
    at[text.size() + 1] = '\n';
    used_ += text.size() + 2;
    return true;
  }
  // The first length bytes of bytes, known to hold no byte below 0x20, and
  // CR LF, when they leave room to spare: one copy of the whole array (what
  // lies past the text is not counted). False, and nothing put, otherwise.
  template <std::size_t kSize>
  bool put_short_line(const char (&bytes)[kSize], std::size_t length) {
    if (safe_for_terminal_ || kSize + 2 >= room() || length > kSize) {
      return false;
    }
    char* const at = buffer_.get() + used_;
    std::memcpy(at, bytes, kSize);
    at[length] = '\r';
    at[length + 1] = '\n';
    used_ += length + 2;
    return true;
  }
  // Three lines, each with CR LF: the first length bytes of first and the
  // text plain, both known to hold no byte below 0x20, then line, when they
  // leave room to spare, the sink is not on a terminal and line holds no
  // byte below 0x20. False, and nothing put, otherwise: what was copied
  // lies past what the buffer holds. They go in in their order, so that the
  // line, the one to check, is copied last.
  template <std::size_t kSize>
  [[gnu::always_inline]] bool put_three_lines(const char (&first)[kSize], std::size_t length,
                                              std::string_view plain, std::string_view line) {
    if (used_ + kSize + plain.size() + line.size() + 6 >= plain_limit_ || length > kSize) {
      return false;
    }
    char* const start = buffer_.get() + used_;
    std::memcpy(start, first, kSize);
    char* const at = end_line(start + length);
    copy_text(at, plain.data(), plain.size());
    char* const line_at = end_line(at + plain.size());
    if (!copy_checked(line_at, line.data(), line.size())) {
      return false;
    }
    used_ = static_cast<std::size_t>(end_line(line_at + line.size()) - buffer_.get());
    return true;
  }
  void put_line_end() {  // CR LF
    if (room() > 2) {
      copy_in("\r\n", 2);
    } else {
      append("\r\n", 2);
    }
  }

  // Writes out what the buffer holds (nothing when collecting).
  void flush();

  std::string_view collected() const { return collected_; }
  std::size_t pending() const { return used_; }

 private:
  // What fits in the buffer before it is full and written out; 0 while
  // collecting, which goes the slow way.
  std::size_t room() const { return fd_ < 0 ? 0 : kCapacity - used_; }
  // Bytes that leave room to spare: the buffer does not become full.
  void copy_in(const char* bytes, std::size_t count) {
    std::memcpy(buffer_.get() + used_, bytes, count);
    used_ += count;
  }
  // CR LF at at, in the buffer; the place after them.
  static char* end_line(char* at) {
    at[0] = '\r';
    at[1] = '\n';
    return at + 2;
  }
  void put_text_slowly(std::string_view text);
  void append(const char* bytes, std::size_t count);
  void append_safe(const char* bytes, std::size_t count);

  int fd_ = -1;
  bool safe_for_terminal_ = false;
  // What the buffer may hold of texts put in whole: none while collecting
  // or on a terminal.
  std::size_t plain_limit_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::string collected_;
};

}  // namespace tarnwick
