// The keyword search sixteen positions at a time. Needs SSE2, which every
// x86-64 processor has; on other machines this file holds nothing.
#include "filter/event_keyword.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "internal/keyword_candidates.h"
#include "internal/keyword_match.h"

namespace tarnwick {

using namespace keyword_match;

namespace {

constexpr bool in_range(char c, int low, int high) {
  return static_cast<unsigned char>(c) >= low && static_cast<unsigned char>(c) <= high;
}

constexpr bool keywords_pass_the_filter() {
  return std::ranges::all_of(kEventKeywordTexts, [](std::string_view keyword) {
    return in_range(keyword[0], 0x42, 0x55) &&
           (in_range(keyword[1], 0x61, 0x79) || keyword[1] == 0x41);
  });
}
static_assert(keywords_pass_the_filter());

// Every keyword begins with one of the letters B to U and goes on with a
// lower-case letter or an A (BAUD CALL). The mask of the 16 positions from
// p on where a keyword may start: its first byte in 0x42..0x55, the byte
// after it in 0x61..0x79 or 0x41. Reads p[0] to p[16].
unsigned candidates_at(const char* p) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  const __m128i f = _mm_sub_epi8(first, _mm_set1_epi8(0x42));
  const __m128i first_ok = _mm_cmpeq_epi8(_mm_min_epu8(f, _mm_set1_epi8(0x55 - 0x42)), f);
  const __m128i s = _mm_sub_epi8(second, _mm_set1_epi8(0x61));
  const __m128i second_ok =
      _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(s, _mm_set1_epi8(0x79 - 0x61)), s),
                   _mm_cmpeq_epi8(second, _mm_set1_epi8(0x41)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first_ok, second_ok)));
}

}  // namespace

// The candidates of sixteen positions at a time, each then checked as the
// portable search does. Every load lies inside the line: the last sixteen
// positions are taken from the line's end, their front masked off where the
// loop has done it; a line too short for one load is copied into a padded
// block first.
EventKeyword find_event_keyword_sse2(std::string_view line) {
  constexpr std::size_t kStep = 16;
  constexpr std::size_t kReach = kStep + 1;  // bytes one step reads
  const char* const data = line.data();
  const std::size_t size = line.size();
  int best = kKeywordCount;
  if (size < kReach) {
    char padded[kReach + kStep] = {};
    if (size > 0) std::memcpy(padded, data, size);
    best = best_of(candidates_at(padded), data, size, 0, best);
    return keyword_of(best);
  }
  std::size_t base = 0;
  for (; base + kReach <= size && best > 0; base += kStep) {
    const unsigned mask = candidates_at(data + base);
    if (mask != 0) best = best_of(mask, data, size, base, best);
  }
  if (base + kReach > size && base < size && best > 0) {
    const std::size_t last = size - kReach;
    const auto done = static_cast<unsigned>(base - last);  // 1 to 16 done
    const unsigned mask = candidates_at(data + last) >> done << done;
    best = best_of(mask, data, size, last, best);
  }
  return keyword_of(best);
}

}  // namespace tarnwick

#endif
