// The keyword search sixteen positions at a time. Needs SSE2, which every
// x86-64 processor has; on other machines this file holds nothing.
#include "filter/event_keyword.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/low_byte_scan.h"
#include "internal/keyword_match.h"
#include "internal/keyword_walk.h"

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
struct Sse2 {
  static constexpr std::size_t kStep = 16;

  static int best_in_short_or_long_line(const char* data, std::size_t size);

  static unsigned candidates(const char* p) {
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

  static unsigned low_bytes(const char* p) { return low_bytes_at(p); }
};

int Sse2::best_in_short_or_long_line(const char* data, std::size_t size) {
  return keyword_match::best_in_short_or_long_line<Sse2>(data, size);
}

}  // namespace

// The candidates of sixteen positions at a time, each then checked as the
// portable search does (keyword_walk.h).
EventKeyword find_event_keyword_sse2(std::string_view line) {
  return keyword_of(best_in_line<Sse2>(line.data(), line.size()));
}

KeywordPlace* mark_keywords_sse2(const char* block, std::size_t size, KeywordPlace* places,
                                 std::uint64_t* low_bytes) {
  return mark_block<Sse2>(block, size, places, low_bytes);
}

}  // namespace tarnwick

#endif
