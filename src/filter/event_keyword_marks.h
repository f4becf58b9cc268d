// KeywordMarks: where keywords may start in a block of text, marked for the
// whole block in one vector pass that also marks the block's bytes below
// 0x20 (its line ends among them), each place then checked once; a line of
// the block takes its keyword from the keywords found, without a pass of its
// own over its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filter/event_keyword.h"
#include "filter/keyword_place.h"

namespace tarnwick {

class KeywordMarks {
 public:
  // The largest block: the marks are kept in place, without memory of
  // their own to ask for.
  static constexpr std::size_t kMaxBlock = 4096;

  // By the fastest way this machine has, or by the one given.
  KeywordMarks();
  explicit KeywordMarks(const KeywordSearch& search);
  KeywordMarks(const KeywordMarks&) = delete;
  KeywordMarks& operator=(const KeywordMarks&) = delete;

  // Marks the size bytes of block (size <= kMaxBlock), and sets in
  // low_bytes, which holds a word for every 64 bytes, bit i of word w for
  // each byte 64 w + i below 0x20, the bits past size clear. The block's
  // bytes must stay as they are for as long as lines of it are searched.
  void mark(const char* block, std::size_t size, std::uint64_t* low_bytes);

  // The first keyword in table order in line, as find_event_keyword gives
  // it: from the keywords found in the block marked last when the line lies
  // inside it, else by the way's search of the line.
  EventKeyword find(std::string_view line) const;

  // The keyword of the next line of the block marked last, which ends at
  // end, as find gives it: the line starts where the line noted before it
  // ended (its line end passed, at which no keyword starts), at the place
  // passed to last, or at the block's start. The byte at end is below 0x20,
  // so that no keyword that starts in the line ends past it.
  EventKeyword note_line(std::size_t end) {
    const KeywordPlace* found = line_next_;
    // The best row, or the largest number for none, which the keyword's
    // number, one past the row, wraps around to 0, kNone.
    std::uint32_t best = ~std::uint32_t{0};
    for (; found->start < end; ++found) {
      const auto row = static_cast<std::uint32_t>(found->row);
      if (row < best) best = row;
    }
    line_next_ = found;
    return static_cast<EventKeyword>(best + 1);
  }

  // Lines of the block that are not noted are passed over: the next line
  // noted starts at place, the keywords before it left out.
  void pass_to(std::size_t place) {
    while (line_next_->start < place) ++line_next_;
  }

 private:
  EventKeyword (*search_)(std::string_view line);
  KeywordPlace* (*mark_)(const char* block, std::size_t size, KeywordPlace* places,
                         std::uint64_t* low_bytes);
  // The keywords that stand in the block, each checked once where the way
  // marks a candidate, in order of their places. The list starts at 1, after
  // a first keyword at place 0 that is no later than any line's start, and
  // ends with one at kEnd, past any place. No keyword begins another, so a
  // place holds one at most.
  static constexpr std::uint16_t kEnd = 0xFFFF;
  static_assert(kMaxBlock < kEnd);
  KeywordPlace found_[kMaxBlock + 2];  // the first two set at the start, the rest as marked
  // Where in the list the search of the last line stopped: lines are
  // searched in the order they stand, so the next one starts at or after it.
  mutable std::size_t next_ = 1;
  const char* block_ = nullptr;
  std::size_t size_ = 0;  // 0 while nothing is marked
  // Where in the list the next noted line's keywords begin.
  const KeywordPlace* line_next_ = found_ + 1;
};

}  // namespace tarnwick
