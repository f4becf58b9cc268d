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

// The low bytes alone, for a way that marks no candidates: whole words
// where the block has them, its last word copied into a padded one.
void mark_low_bytes(const char* block, std::size_t size, std::uint64_t* low_bytes) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(block);
  std::size_t at = 0;
  for (; at + 64 <= size; at += 64) low_bytes[at / 64] = low_byte_marks(bytes + at);
  if (at < size) {
    unsigned char padded[64] = {};
    std::memcpy(padded, bytes + at, size - at);
    low_bytes[at / 64] = low_byte_marks(padded) & ((std::uint64_t{1} << (size - at)) - 1);
  }
}

}  // namespace

KeywordMarks::KeywordMarks() : KeywordMarks(keyword_searches().back()) {}

KeywordMarks::KeywordMarks(const KeywordSearch& search)
    : search_(search.find), mark_(search.mark) {}

void KeywordMarks::mark(const char* block, std::size_t size, std::uint64_t* low_bytes) {
  TARNWICK_ASSERT(size <= kMaxBlock, "a block larger than the marks have room for");
  if (mark_ == nullptr) {
    mark_low_bytes(block, size, low_bytes);
    return;
  }
  mark_(block, size, candidates_, low_bytes);
  block_ = block;
  size_ = size;
}

EventKeyword KeywordMarks::find(std::string_view line) const {
  // Where the line starts in the block, or far past its end.
  const std::size_t start =
      reinterpret_cast<std::uintptr_t>(line.data()) - reinterpret_cast<std::uintptr_t>(block_);
  const std::size_t size = line.size();
  if (start >= size_ || size > size_ - start) return search_(line);
  // The marks of 64 positions of the line at a time, from wherever in a
  // word they start; those from the line's end on cleared. Each candidate
  // is checked against the line.
  int best = kKeywordCount;
  for (std::size_t done = 0; done < size && best > 0; done += 64) {
    std::uint64_t bits = marks_from(candidates_, start + done);
    if (size - done < 64) bits &= (std::uint64_t{1} << (size - done)) - 1;
    best = best_of(bits, line.data(), size, done, best);
  }
  return keyword_of(best);
}

}  // namespace tarnwick
