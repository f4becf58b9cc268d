#include "filter/event_keyword.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick {

namespace {

constexpr int kKeywordCount = static_cast<int>(kEventKeywordTexts.size());

// For every byte value, the keywords that begin with it, in table order.
// No byte begins more than three of them.
struct FirstByteTable {
  static constexpr int kMaxPerByte = 3;
  unsigned char count[256] = {};
  unsigned char keyword[256][kMaxPerByte] = {};
};

constexpr FirstByteTable make_first_byte_table() {
  FirstByteTable table;
  for (int k = 0; k < kKeywordCount; ++k) {
    const auto first = static_cast<unsigned char>(kEventKeywordTexts[k][0]);
    table.keyword[first][table.count[first]] = static_cast<unsigned char>(k);
    ++table.count[first];
  }
  return table;
}

constexpr FirstByteTable kFirstByte = make_first_byte_table();

constexpr bool all_keywords_between(std::size_t shortest, std::size_t longest) {
  for (const std::string_view keyword : kEventKeywordTexts) {
    if (keyword.size() < shortest || keyword.size() > longest) {
      return false;
    }
  }
  return true;
}
// Every keyword has a second byte, and fits in two 8-byte words.
static_assert(all_keywords_between(4, 16));

std::uint64_t load64(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

std::uint32_t load32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether keyword k stands at data[pos], the line holding size bytes. Two
// loads of the keyword's length compare it whole: front and back overlap for
// keywords shorter than two words.
bool keyword_at(int k, const char* data, std::size_t size, std::size_t pos) {
  const std::string_view keyword = kEventKeywordTexts[k];
  const std::size_t length = keyword.size();
  if (size - pos < length) {
    return false;
  }
  const char* at = data + pos;
  const char* text = keyword.data();
  if (length >= 8) {
    return load64(at) == load64(text) &&
           load64(at + length - 8) == load64(text + length - 8);
  }
  return load32(at) == load32(text) && load32(at + length - 4) == load32(text + length - 4);
}

// The best keyword, ahead of best in table order, that starts at data[pos];
// or best.
int best_at(const char* data, std::size_t size, std::size_t pos, int best) {
  const auto byte = static_cast<unsigned char>(data[pos]);
  const int candidates = kFirstByte.count[byte];
  for (int i = 0; i < candidates; ++i) {
    const int k = kFirstByte.keyword[byte][i];
    if (k >= best) {
      break;
    }
    // Every keyword has a second byte: comparing it first sorts out most
    // candidates before the whole comparison.
    if (size - pos >= 2 && data[pos + 1] == kEventKeywordTexts[k][1] &&
        keyword_at(k, data, size, pos)) {
      return k;
    }
  }
  return best;
}

EventKeyword keyword_of(int best) {
  if (best == kKeywordCount) {
    return EventKeyword::kNone;
  }
  return static_cast<EventKeyword>(best + 1);
}

}  // namespace

// One pass over the line: at each position, only the keywords that begin
// with the byte there are compared, and only those ahead of the best found so
// far. The first keyword of the table ends the search at once.
EventKeyword find_event_keyword_portable(std::string_view line) {
  const char* const data = line.data();
  const std::size_t size = line.size();
  int best = kKeywordCount;  // index of the best keyword found, or none
  for (std::size_t pos = 0; pos < size && best > 0; ++pos) {
    best = best_at(data, size, pos, best);
  }
  return keyword_of(best);
}

#if defined(__SSE2__)

namespace {

constexpr bool in_range(char c, int low, int high) {
  return static_cast<unsigned char>(c) >= low && static_cast<unsigned char>(c) <= high;
}

constexpr bool keywords_pass_the_filter() {
  for (const std::string_view keyword : kEventKeywordTexts) {
    if (!in_range(keyword[0], 0x42, 0x55)) {
      return false;
    }
    if (!in_range(keyword[1], 0x61, 0x79) && keyword[1] != 0x41) {
      return false;
    }
  }
  return true;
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

// The candidates of mask, the positions counted from base, checked in turn.
int best_of(unsigned mask, const char* data, std::size_t size, std::size_t base, int best) {
  while (mask != 0 && best > 0) {
    const std::size_t pos = base + static_cast<std::size_t>(__builtin_ctz(mask));
    best = best_at(data, size, pos, best);
    mask &= mask - 1;
  }
  return best;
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
    std::memcpy(padded, data, size);
    best = best_of(candidates_at(padded), data, size, 0, best);
    return keyword_of(best);
  }
  std::size_t base = 0;
  for (; base + kReach <= size && best > 0; base += kStep) {
    best = best_of(candidates_at(data + base), data, size, base, best);
  }
  if (base + kReach > size && base < size && best > 0) {
    const std::size_t last = size - kReach;
    const unsigned done = static_cast<unsigned>(base - last);  // 1 to 16 done
    const unsigned mask = candidates_at(data + last) >> done << done;
    best = best_of(mask, data, size, last, best);
  }
  return keyword_of(best);
}

EventKeyword find_event_keyword(std::string_view line) { return find_event_keyword_sse2(line); }

#else

EventKeyword find_event_keyword(std::string_view line) { return find_event_keyword_portable(line); }

#endif

}  // namespace tarnwick
