#include "filter/event_keyword_marks.h"

#include <cstdint>
#include <cstring>

#include "base/contract.h"
#include "base/low_byte_scan.h"
#include "internal/keyword_candidates.h"
#include "internal/keyword_match.h"

namespace tarnwick {

using namespace keyword_match;

namespace {

// Whether a keyword begins another: then a place could hold two of them.
constexpr bool no_keyword_begins_another() {
  for (const std::string_view a : kEventKeywordTexts) {
    for (const std::string_view b : kEventKeywordTexts) {
      if (a != b && b.starts_with(a)) return false;
    }
  }
  return true;
}
static_assert(no_keyword_begins_another());

// Whether a keyword holds a byte below 0x20: then one could end past the
// line end that a noted line ends at.
constexpr bool no_keyword_holds_a_low_byte() {
  for (const std::string_view text : kEventKeywordTexts) {
    for (const char byte : text) {
      if (static_cast<unsigned char>(byte) < 0x20) return false;
    }
  }
  return true;
}
static_assert(no_keyword_holds_a_low_byte());

// For a way that marks no candidates: the low bytes, whole words where the
// block has them, its last word copied into a padded one; and the keywords
// that stand at every place, each place checked as the portable search
// checks it.
KeywordPlace* mark_every_place(const char* block, std::size_t size, KeywordPlace* places,
                               std::uint64_t* low_bytes) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(block);
  std::size_t at = 0;
  for (; at + 64 <= size; at += 64) low_bytes[at / 64] = low_byte_marks(bytes + at);
  if (at < size) {
    unsigned char padded[64] = {};
    std::memcpy(padded, bytes + at, size - at);
    low_bytes[at / 64] = low_byte_marks(padded) & ((std::uint64_t{1} << (size - at)) - 1);
  }
  for (std::size_t place = 0; place < size; ++place) {
    const KeywordSlot* const slot = slot_at(block, size, place);
    if (slot != nullptr) *places++ = place_of(*slot, place);
  }
  return places;
}

}  // namespace

KeywordMarks::KeywordMarks() : KeywordMarks(keyword_searches().back()) {}

KeywordMarks::KeywordMarks(const KeywordSearch& search) : search_(search.find), mark_(search.mark) {
  found_[0] = {0, 0, 0};
  found_[1] = {kEnd, kEnd, 0};
}

void KeywordMarks::mark(const char* block, std::size_t size, std::uint64_t* low_bytes) {
  TARNWICK_ASSERT(size <= kMaxBlock, "a block larger than the marks have room for");
  // The places start after the first, 0, and end with one at kEnd.
  static_assert(kMaxBlock + 16 < kEnd, "a keyword's end in the block is below kEnd");
  KeywordPlace* const found = mark_ != nullptr
                                  ? mark_(block, size, found_ + 1, low_bytes)
                                  : mark_every_place(block, size, found_ + 1, low_bytes);
  *found = {kEnd, kEnd, 0};
  next_ = 1;
  block_ = block;
  size_ = size;
  line_next_ = found_ + 1;
}

EventKeyword KeywordMarks::find(std::string_view line) const {
  // Where the line starts in the block, or far past its end.
  const std::size_t start =
      reinterpret_cast<std::uintptr_t>(line.data()) - reinterpret_cast<std::uintptr_t>(block_);
  const std::size_t size = line.size();
  if (start >= size_ || size > size_ - start) return search_(line);
  // The keywords from the line's start to its end, those that end in it
  // counted; the search of a line before the last one starts from the
  // list's start.
  std::size_t next = next_;
  if (found_[next - 1].start >= start) next = 1;
  while (found_[next].start < start) ++next;
  const std::size_t end = start + size;
  int best = kKeywordCount;
  for (; found_[next].start < end; ++next) {
    if (found_[next].end <= end && found_[next].row < best) best = found_[next].row;
  }
  // The next line starts at or after this one's end.
  next_ = next;
  return keyword_of(best);
}

}  // namespace tarnwick
