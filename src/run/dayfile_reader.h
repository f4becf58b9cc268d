// DayfileReader: the input dayfile, read in blocks of 3,072 bytes and split
// into event lines by the dayfile's line rules.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "filter/event_keyword_marks.h"
#include "filter/event_line.h"
#include "filter/line_keeper.h"
#include "run/host_path.h"
#include "system/file_identity.h"
#include "system/owned_fd.h"

namespace tarnwick {

class DayfileReader {
 public:
  static constexpr std::size_t kBufferSize = 3072;  // bytes per read

  DayfileReader();
  ~DayfileReader();
  DayfileReader(const DayfileReader&) = delete;
  DayfileReader& operator=(const DayfileReader&) = delete;

  void open(std::string_view name);           // 52, 64, or the open's failure
  void open_resolved(const ResolvedFile& f);  // the same, from a resolved name
  bool at_end() {
    // A byte above Ctrl-Z starts a line; the NUL after the block is none,
    // and neither is the byte at the place the reader stands once it is at
    // its end (or before it is open).
    if (starts_line(position_)) return false;
    if (end_) return true;
    if (position_ == fill_ && !read_next_block()) return true;
    if (buffer_[position_] == kCtrlZ) {
      end_ = true;
      return true;
    }
    // A line is ahead; one that starts with a byte above Ctrl-Z says so
    // itself.
    line_ahead_ = !starts_line(position_);
    return false;
  }
  // The next event line and its keyword; 62 at the end. The line stays
  // valid until the next at_end or read_line: a line that lies whole in the
  // buffer is handed on as a view of it, any other is gathered into a
  // buffer of its own.
  EventLine read_event_line() {
    if (!starts_line(position_)) {
      if (!line_ahead_ && at_end()) refuse_past_end();
      line_ahead_ = false;
    }
    // The common line lies in the buffer and ends in a carriage return and
    // a line feed, the first low bytes from its start: it is handed on as it
    // stands in the buffer, which is not refilled before the next at_end or
    // read_line, with the keyword its block's marks give. The bit of the NUL
    // after the block ends the search.
    const char* const block = block_;
    const std::size_t start = position_;
    std::size_t word = start / 64;
    std::uint64_t bits = low_bytes_[word] & (~std::uint64_t{0} << (start % 64));
    while (bits == 0) bits = low_bytes_[++word];
    const std::size_t end = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    if (block[end] == kCarriageReturn && block[end + 1] == kLineFeed) {
      position_ = end + 2;
      return {std::string_view(block + start, end - start), keyword_marks_.note_line(end)};
    }
    const std::string_view text = read_line_slowly(start);
    keyword_marks_.pass_to(position_);
    return {text, keyword_marks_.find(text)};
  }
  // The same, the line alone.
  std::string_view read_line() { return read_event_line().text; }
  void close();  // does nothing when not open
  bool is_open() const;

  // Whoever keeps lines as views of the buffers is told before the reader
  // writes over them: before each block is read, and before a line is
  // gathered into a buffer of its own.
  void tell_before_reuse(LineKeeper& keeper) { keeper_ = &keeper; }

  // The bytes that end or break a line.
  static constexpr char kNul = 0x00;
  static constexpr char kLineFeed = 0x0A;
  static constexpr char kCarriageReturn = 0x0D;
  static constexpr char kCtrlZ = 0x1A;

  const std::string& full_path() const;  // the DOS full path it was opened by
  FileIdentity identity() const;         // of the open file

 private:
  bool refill();                     // false at the end of the file, which sets the end flag
  void check_not_shortened() const;  // 57 when the file was cut while read
  bool read_next_block();            // refill, then index_block; every refill goes through it
  void index_block();
  std::size_t next_special(std::size_t from) const;
  [[noreturn]] static void refuse_past_end();  // 62
  std::string_view read_line_slowly(std::size_t start);
  std::string_view gather_line();
  void append(const char* bytes, std::size_t count);

  OwnedFd fd_;
  std::string full_path_;
  FileIdentity identity_;
  std::unique_ptr<char[]> buffer_;  // kBufferSize bytes, and a NUL after those read
  // The buffer, or before the first open a NUL of its own: once the end is
  // reached, and before, the byte at position_ is never above Ctrl-Z.
  const char* block_ = &kNoBlock;
  static constexpr char kNoBlock = kNul;
  std::size_t fill_ = 0;            // bytes in the buffer
  std::size_t position_ = 0;        // next byte to take
  std::uint64_t bytes_read_ = 0;    // from the file so far
  std::uint64_t size_at_open_ = 0;  // its size when it was opened; 0 for none
  bool end_ = true;                 // nothing more is delivered
  // at_end found a line that starts with a byte of Ctrl-Z or below, which
  // no read_line took yet
  bool line_ahead_ = false;
  // Whether the byte at place, above Ctrl-Z, starts a line by itself.
  bool starts_line(std::size_t place) const {
    return static_cast<unsigned char>(block_[place]) > kCtrlZ;
  }
  // One bit for each byte of the buffer: set for the bytes below 0x20, among
  // them every NUL, LF, CR and Ctrl-Z; made once for each block read, in the
  // same pass as the block's keyword marks. The bit of the NUL after the
  // block is set too, so that a search of the bits ends there.
  static constexpr std::size_t kMaskWords = kBufferSize / 64 + 1;
  static_assert(kBufferSize % 64 == 0);
  std::uint64_t low_bytes_[kMaskWords] = {};
  KeywordMarks keyword_marks_;
  static_assert(kBufferSize <= KeywordMarks::kMaxBlock);
  LineKeeper* keeper_ = nullptr;
  std::unique_ptr<char[]> line_;  // kMaxEventLine bytes
  std::size_t line_length_ = 0;
};

}  // namespace tarnwick
