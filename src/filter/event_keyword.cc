#include "filter/event_keyword.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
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
  return std::ranges::all_of(kEventKeywordTexts, [=](std::string_view keyword) {
    return keyword.size() >= shortest && keyword.size() <= longest;
  });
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
    return load64(at) == load64(text) && load64(at + length - 8) == load64(text + length - 8);
  }
  return load32(at) == load32(text) && load32(at + length - 4) == load32(text + length - 4);
}

// For the low five bits of a byte and of the byte after it, the keywords
// whose first two bytes give them, in table order. No two of the keywords'
// pairs share those bits, so a pair picks the keywords that begin with it
// (and other pairs some too, which the comparison sorts out).
struct PairTable {
  static constexpr int kMaxPerPair = 3;
  unsigned char count[1024] = {};
  unsigned char keyword[1024][kMaxPerPair] = {};
};

constexpr unsigned pair_key(unsigned char first, unsigned char second) {
  return (first & 31u) | (second & 31u) << 5;
}

constexpr PairTable make_pair_table() {
  PairTable table;
  for (int k = 0; k < kKeywordCount; ++k) {
    const unsigned key = pair_key(static_cast<unsigned char>(kEventKeywordTexts[k][0]),
                                  static_cast<unsigned char>(kEventKeywordTexts[k][1]));
    table.keyword[key][table.count[key]] = static_cast<unsigned char>(k);
    ++table.count[key];
  }
  return table;
}

constexpr PairTable kPairs = make_pair_table();

// Whether the keywords with the same key also begin with the same two bytes.
constexpr bool pair_keys_apart() {
  for (int a = 0; a < kKeywordCount; ++a) {
    for (int b = 0; b < kKeywordCount; ++b) {
      const std::string_view x = kEventKeywordTexts[a];
      const std::string_view y = kEventKeywordTexts[b];
      const bool same_key =
          pair_key(static_cast<unsigned char>(x[0]), static_cast<unsigned char>(x[1])) ==
          pair_key(static_cast<unsigned char>(y[0]), static_cast<unsigned char>(y[1]));
      if (same_key && (x[0] != y[0] || x[1] != y[1])) {
        return false;
      }
    }
  }
  return true;
}
static_assert(pair_keys_apart());

// The best keyword, ahead of best in table order, that starts at data[pos],
// with data[pos + 1] in the line; or best. Only the keywords of the pair
// there are compared.
[[gnu::always_inline]] inline int best_at_pair(const char* data, std::size_t size, std::size_t pos,
                                               int best) {
  const unsigned key =
      pair_key(static_cast<unsigned char>(data[pos]), static_cast<unsigned char>(data[pos + 1]));
  const int candidates = kPairs.count[key];
  for (int i = 0; i < candidates; ++i) {
    const int k = kPairs.keyword[key][i];
    if (k >= best) {
      break;
    }
    if (keyword_at(k, data, size, pos)) {
      return k;
    }
  }
  return best;
}

// The best keyword, ahead of best in table order, that starts at data[pos];
// or best.
[[gnu::always_inline]] inline int best_at(const char* data, std::size_t size, std::size_t pos,
                                          int best) {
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

// The candidates of mask, the positions counted from base, checked in turn.
template <typename Mask>
[[gnu::always_inline]] inline int best_of(Mask mask, const char* data, std::size_t size,
                                          std::size_t base, int best) {
  while (mask != 0 && best > 0) {
    const std::size_t pos = base + static_cast<std::size_t>(std::countr_zero(mask));
    best = best_at_pair(data, size, pos, best);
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

namespace {

// Teddy, after the multi-literal search of Hyperscan: the first two bytes of
// the keywords are shared out among eight buckets, and a position is a
// candidate for a bucket when the low and high halves of its byte and of the
// byte after it are each those of some keyword of that bucket. Four table
// lookups (vpshufb) a byte pair give, 32 positions at a time, the buckets
// each may start. The buckets are given by the keywords' first two bytes,
// grouped so that few other pairs get through.
constexpr int kBuckets = 8;
constexpr std::array<std::string_view, kBuckets> kBucketPairs = {
    "BA", "GhCh", "DoLoNo", "DeRe", "EnIn", "UpEx", "Sy", "Ca",
};

// The bucket of the keyword, by its first two bytes; kBuckets for none.
constexpr int bucket_of(std::string_view keyword) {
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    const std::string_view pairs = kBucketPairs[bucket];
    for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
      if (keyword.substr(0, 2) == pairs.substr(at, 2)) return bucket;
    }
  }
  return kBuckets;
}

constexpr std::array<unsigned char, kKeywordCount> kBucketOf = [] {
  std::array<unsigned char, kKeywordCount> buckets{};
  for (int k = 0; k < kKeywordCount; ++k) {
    buckets[k] = static_cast<unsigned char>(bucket_of(kEventKeywordTexts[k]));
  }
  return buckets;
}();

constexpr bool every_keyword_in_a_bucket() {
  return std::ranges::all_of(kBucketOf, [](unsigned char bucket) { return bucket < kBuckets; });
}
static_assert(every_keyword_in_a_bucket(), "a keyword's first two bytes are in no bucket");

constexpr bool every_pair_a_keywords() {
  return std::ranges::all_of(kBucketPairs, [](std::string_view pairs) {
    for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
      const std::string_view pair = pairs.substr(at, 2);
      if (std::ranges::none_of(kEventKeywordTexts, [&](std::string_view keyword) {
            return keyword.substr(0, 2) == pair;
          })) {
        return false;
      }
    }
    return pairs.size() % 2 == 0;
  });
}
static_assert(every_pair_a_keywords(), "a bucket holds a pair that begins no keyword");

// For each half (low, high) of each byte (first, second) of a pair, the
// buckets whose keywords have that value there.
struct NibbleTables {
  unsigned char first_low[16] = {};
  unsigned char first_high[16] = {};
  unsigned char second_low[16] = {};
  unsigned char second_high[16] = {};
};

constexpr NibbleTables make_nibble_tables() {
  NibbleTables tables;
  for (int k = 0; k < kKeywordCount; ++k) {
    const auto bit = static_cast<unsigned char>(1u << kBucketOf[k]);
    const auto first = static_cast<unsigned char>(kEventKeywordTexts[k][0]);
    const auto second = static_cast<unsigned char>(kEventKeywordTexts[k][1]);
    tables.first_low[first & 0x0F] |= bit;
    tables.first_high[first >> 4] |= bit;
    tables.second_low[second & 0x0F] |= bit;
    tables.second_high[second >> 4] |= bit;
  }
  return tables;
}

constexpr NibbleTables kNibbles = make_nibble_tables();

__attribute__((target("avx2"))) __m256i table_of(const unsigned char (&table)[16]) {
  const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
  return _mm256_broadcastsi128_si256(half);
}

struct TeddyTables {
  __m256i first_low, first_high, second_low, second_high;
};

// The mask of the 32 positions from p on that some keyword may start.
// Reads p[0] to p[32].
__attribute__((target("avx2"))) unsigned teddy_candidates_at(const char* p, const TeddyTables& t) {
  const __m256i low_half = _mm256_set1_epi8(0x0F);
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  const __m256i first_low = _mm256_and_si256(first, low_half);
  const __m256i first_high = _mm256_and_si256(_mm256_srli_epi16(first, 4), low_half);
  const __m256i second_low = _mm256_and_si256(second, low_half);
  const __m256i second_high = _mm256_and_si256(_mm256_srli_epi16(second, 4), low_half);
  const __m256i buckets =
      _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(t.first_low, first_low),
                                        _mm256_shuffle_epi8(t.first_high, first_high)),
                       _mm256_and_si256(_mm256_shuffle_epi8(t.second_low, second_low),
                                        _mm256_shuffle_epi8(t.second_high, second_high)));
  const __m256i none = _mm256_cmpeq_epi8(buckets, _mm256_setzero_si256());
  return ~static_cast<unsigned>(_mm256_movemask_epi8(none));
}

constexpr std::size_t kTeddyStep = 32;
constexpr std::size_t kTeddyReach = kTeddyStep + 1;  // bytes one step reads

TeddyTables teddy_tables() __attribute__((target("avx2")));
TeddyTables teddy_tables() {
  return {table_of(kNibbles.first_low), table_of(kNibbles.first_high),
          table_of(kNibbles.second_low), table_of(kNibbles.second_high)};
}

// Lines shorter than one step, copied into a padded block, and lines longer
// than three steps, taken 32 positions at a time and the rest from their end.
__attribute__((target("avx2"), noinline)) int best_in_short_or_long_line(const char* data,
                                                                         std::size_t size) {
  const TeddyTables tables = teddy_tables();
  int best = kKeywordCount;
  if (size < kTeddyReach) {
    char padded[kTeddyReach + kTeddyStep] = {};
    if (size > 0) std::memcpy(padded, data, size);
    return best_of(teddy_candidates_at(padded, tables), data, size, 0, best);
  }
  std::size_t base = 0;
  for (; base + kTeddyReach <= size && best > 0; base += kTeddyStep) {
    const unsigned mask = teddy_candidates_at(data + base, tables);
    if (mask != 0) best = best_of(mask, data, size, base, best);
  }
  if (base + kTeddyReach > size && base < size && best > 0) {
    const std::size_t last = size - kTeddyReach;
    const auto done = static_cast<unsigned>(base - last);  // 1 to 32 done
    const unsigned all = teddy_candidates_at(data + last, tables);
    const unsigned mask = done == kTeddyStep ? 0 : all >> done << done;
    best = best_of(mask, data, size, last, best);
  }
  return best;
}

}  // namespace

// The candidates of 32 positions at a time (AVX2, Teddy), each checked as
// the portable search does. The loads stay inside the line as in the SSE2
// search. Lines of 33 to 97 bytes, nearly all, take two or three loads, the
// last of them from the line's end, and no loop.
__attribute__((target("avx2"))) EventKeyword find_event_keyword_avx2(std::string_view line) {
  const char* const data = line.data();
  const std::size_t size = line.size();
  if (size < kTeddyReach || size > 3 * kTeddyStep + 1) {
    return keyword_of(best_in_short_or_long_line(data, size));
  }
  const TeddyTables tables = teddy_tables();
  const std::size_t last = size - kTeddyReach;  // where the load of the last positions starts
  const std::uint64_t tail = teddy_candidates_at(data + last, tables);
  const std::uint64_t head = teddy_candidates_at(data, tables);
  if (size <= 2 * kTeddyStep + 1) {
    return keyword_of(best_of(head | tail << last, data, size, 0, kKeywordCount));
  }
  // 66 to 97 bytes: the first 64 positions in one mask, the rest after it.
  const std::uint64_t middle = teddy_candidates_at(data + kTeddyStep, tables);
  int best = best_of(head | middle << kTeddyStep, data, size, 0, kKeywordCount);
  if (best > 0) {
    best = best_of(tail >> (2 * kTeddyStep - last), data, size, 2 * kTeddyStep, best);
  }
  return keyword_of(best);
}

// The searches, the processor asked once, on the first call: never in a
// static initializer, whose order against other files' is unknown.
std::span<const KeywordSearch> keyword_searches() {
  static constexpr KeywordSearch kAll[] = {{"portable", find_event_keyword_portable},
                                           {"sse2", find_event_keyword_sse2},
                                           {"avx2", find_event_keyword_avx2}};
  const std::span<const KeywordSearch> all = kAll;
  return have_avx2() ? all : all.first(2);
}

bool have_avx2() {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}

EventKeyword find_event_keyword(std::string_view line) {
  static const auto fastest = keyword_searches().back().find;
  return fastest(line);
}

#else

std::span<const KeywordSearch> keyword_searches() {
  static constexpr KeywordSearch kPortable[] = {{"portable", find_event_keyword_portable}};
  return kPortable;
}

EventKeyword find_event_keyword(std::string_view line) { return find_event_keyword_portable(line); }

#endif

}  // namespace tarnwick
