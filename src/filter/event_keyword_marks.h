// KeywordMarks: where keywords may start in a block of text, marked for the
// whole block in one vector pass that also marks the block's bytes below
// 0x20 (its line ends among them); a line of the block is then searched by
// those marks alone, without a pass of its own over its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filter/event_keyword.h"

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
  // it: from the marks when the line lies inside the block marked last,
  // else by the way's search of the line.
  EventKeyword find(std::string_view line) const;

 private:
  EventKeyword (*search_)(std::string_view line);
  void (*mark_)(const char* block, std::size_t size, std::uint64_t* candidates,
                std::uint64_t* low_bytes);
  // The candidates of the block, one bit a byte as the way marks them.
  std::uint64_t candidate_bits_[kMaxBlock / 64];
  // The keywords that stand in the block, each checked once where the way
  // marks a candidate, in order of their places: where each starts and
  // ends, and its row in the table. The list starts at 1, after a first
  // keyword at place 0 that is no later than any line's start, and ends with
  // one at kEnd, past any place. No keyword begins another, so a place holds
  // one at most.
  struct KeywordPlace {
    std::uint16_t start;
    std::uint16_t end;
    std::int32_t row;
  };
  static constexpr std::uint16_t kEnd = 0xFFFF;
  static_assert(kMaxBlock < kEnd);
  KeywordPlace found_[kMaxBlock + 2];  // the first two set at the start, the rest as marked
  // Where in the list the search of the last line stopped: lines are
  // searched in the order they stand, so the next one starts at or after it.
  mutable std::size_t next_ = 1;
  const char* block_ = nullptr;
  std::size_t size_ = 0;  // 0 while nothing is marked
};

}  // namespace tarnwick
